// Progress of long operations (open, save, recalculation, printing, import). The main window's
// status-bar bar implements it; the core only reports.
#pragma once

namespace kesta::base {

class Progress
{
public:
    virtual ~Progress() = default;
    // Sets the number of steps of the operation and resets the step counter to 0.
    virtual void setProgressSteps(int total) = 0;
    // Shows the position `value` (of the total, or of the bar's maximum when the total is 0).
    virtual void showProgress(int value) = 0;
    // Advances one step when the step counter is below the total.
    virtual void stepProgress() = 0;
};

// Progress that goes nowhere, for callers without a status bar.
class NullProgress : public Progress
{
public:
    void setProgressSteps(int) override { }
    void showProgress(int) override { }
    void stepProgress() override { }
};

} // namespace kesta::base
