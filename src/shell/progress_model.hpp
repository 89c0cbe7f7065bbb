// The arithmetic of the status-bar progress bar, apart from the widget. The bar shows a
// position between 0 and its maximum (100 unless the caller sets another) and is hidden while
// idle. The view callback is told only when the position or the visibility changes, so the
// widget is redrawn only then.
//
// States: hidden at 0 (idle) -> showProgress/stepProgress -> visible at p -> the end is reached
// (value >= total, or >= maximum when the total is 0) -> hidden at 0.
#pragma once

#include "base/progress.hpp"

#include <functional>

namespace kesta::shell {

class ProgressModel : public base::Progress
{
public:
    using View = std::function<void(int position, bool visible)>;

    explicit ProgressModel(View view = {}) : m_view(std::move(view)) { }
    void setView(View view) { m_view = std::move(view); }

    // The bar's maximum (at least 1); the position is not redrawn by this call.
    void setMaximum(int maximum);
    int maximum() const { return m_maximum; }

    // Sets the total (a negative total counts as 0) and resets the step counter.
    void setProgressSteps(int total) override;
    // value <= 0 shows the bar at 0. With a total of 0 the value is the position itself;
    // otherwise the position is trunc(maximum * value / total). Reaching the end hides the
    // bar at 0.
    void showProgress(int value) override;
    // When the step counter is below the total, counts one step and shows it.
    void stepProgress() override;

    int position() const { return m_position; }
    bool visible() const { return m_visible; }
    int total() const { return m_total; }
    int count() const { return m_count; }

private:
    void update(int position, bool visible);

    View m_view;
    int m_maximum = 100;
    int m_total = 0;
    int m_count = 0;
    int m_position = 0;
    bool m_visible = false;
};

} // namespace kesta::shell
