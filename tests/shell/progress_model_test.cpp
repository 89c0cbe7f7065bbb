// Progress arithmetic: positions, the end of the bar, and that the view hears only changes.
#include "shell/progress_model.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kesta::shell {
namespace {

// One view notification: the position and whether the bar is shown.
struct Event
{
    int position;
    bool visible;
    bool operator==(const Event &) const = default;
};

// Lets gtest print events readably when two event lists differ.
std::ostream &operator<<(std::ostream &out, const Event &e)
{
    return out << (e.visible ? "visible@" : "hidden@") << e.position;
}

struct Scenario
{
    std::string name;
    int maximum;
    std::function<void(ProgressModel &)> run;
    std::vector<Event> expected;
};

TEST(ProgressModel, ViewHearsEachChangeOfPositionOrVisibility)
{
    // Positions are maximum*count/total rounded down, so 3 steps at 100 give 33 and 66. The third
    // step reaches the total, which hides the bar at position 0. The fourth step changes nothing,
    // so it sends no event.
    const Scenario scenarios[] = {
        { "three steps at maximum 100", 100,
                [](ProgressModel &p) {
                    p.setProgressSteps(3);
                    for (int i = 0; i < 4; ++i)
                        p.stepProgress();
                },
                { { 33, true }, { 66, true }, { 0, false } } },
        { "total 0 at maximum 200", 200,
                [](ProgressModel &p) {
                    // With total 0 the value is used directly on the maximum scale. 200 reaches
                    // the maximum and hides the bar, and 0 shows it again.
                    p.setProgressSteps(0);
                    p.showProgress(110);
                    p.showProgress(200);
                    p.showProgress(0);
                },
                { { 110, true }, { 0, false }, { 0, true } } },
        { "same position is not redrawn", 100,
                [](ProgressModel &p) {
                    // At 300 steps on a scale of 100, 1 and 2 map to 0 and 3 and 5 map to 1. Only
                    // the two changes are reported.
                    p.setProgressSteps(300);
                    p.showProgress(1); // 0 visible
                    p.showProgress(2); // still 0
                    p.showProgress(3); // 1
                    p.showProgress(5); // still 1
                },
                { { 0, true }, { 1, true } } },
        { "end hides even from position 0", 100,
                [](ProgressModel &p) {
                    // -5 shows the bar at 0. 1000 reaches the total, and the visibility change
                    // alone sends an event. 5000 changes nothing further.
                    p.setProgressSteps(1000);
                    p.showProgress(-5);
                    p.showProgress(1000);
                    p.showProgress(5000);
                },
                { { 0, true }, { 0, false } } },
        { "new total restarts the steps", 100,
                [](ProgressModel &p) {
                    // setProgressSteps(4) restarts the count without sending an event, so the next
                    // step gives 100*1/4 = 25 and shows the bar again.
                    p.setProgressSteps(2);
                    p.stepProgress();
                    p.stepProgress();
                    p.setProgressSteps(4);
                    p.stepProgress();
                },
                { { 50, true }, { 0, false }, { 25, true } } },
        { "huge values do not overflow", 200,
                [](ProgressModel &p) {
                    // 1'999'999'999*200 is about 4e11, far past int range. The expected 199 shows
                    // the product is formed without wrapping and rounded down.
                    p.setProgressSteps(2'000'000'000);
                    p.showProgress(1'999'999'999);
                },
                { { 199, true } } },
    };
    for (const Scenario &s : scenarios) {
        SCOPED_TRACE(s.name);
        std::vector<Event> events;
        ProgressModel progress([&events](int position, bool visible) {
            events.push_back({ position, visible });
        });
        progress.setMaximum(s.maximum);
        s.run(progress);
        EXPECT_EQ(events, s.expected);
        // position() and visible() must match the last event the view heard.
        if (!s.expected.empty()) {
            EXPECT_EQ(progress.position(), s.expected.back().position);
            EXPECT_EQ(progress.visible(), s.expected.back().visible);
        }
    }
}

TEST(ProgressModel, StepCountStopsAtTotal)
{
    // No view callback is given, so only the state is checked.
    ProgressModel progress;
    progress.setProgressSteps(3);
    for (int i = 0; i < 5; ++i)
        progress.stepProgress();
    // Extra steps past the total do not raise the count beyond 3, and the bar stays hidden.
    EXPECT_EQ(progress.count(), 3);
    EXPECT_FALSE(progress.visible());
}

} // namespace
} // namespace kesta::shell
