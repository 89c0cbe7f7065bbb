// The run of KestaDsk from process start to exit: document argument, single-instance checks,
// main window, event loop. Kept apart from main() so that process tests and benches can drive
// the same code.
#pragma once

#include <QStringList>

namespace kesta::ui {

struct StartArguments
{
    QStringList documents; // absolute, normalised; the first one is opened
    bool quitAfterStartup = false;
};

// The first argument not starting with "--" is the document, made absolute against the
// working directory of the process start (so nothing done later can change what it names);
// unknown options are ignored.
StartArguments parseStartArguments(int argc, char **argv);

// Runs KestaDsk with the process arguments; returns the exit status.
int runApplication(int argc, char **argv);

} // namespace kesta::ui
