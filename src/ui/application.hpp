// The run of KestaDsk from process start to exit: document argument, single-instance checks,
// main window, event loop. Kept apart from main() so that process tests and benches can drive
// the same code.
#pragma once

namespace kesta::ui {

// Runs KestaDsk with the process arguments; returns the exit status.
int runApplication(int argc, char **argv);

} // namespace kesta::ui
