// Start-up time of KestaDsk: from spawning the process to its "shown" line (the main window is
// on screen and the start-up message runs), on a laid-out program folder whose file type is
// already registered. Offscreen always; also on X when a display is set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The current environment is copied into each child's environment.
extern char **environ;

namespace {

namespace fs = std::filesystem;

// A temporary folder made by mkdtemp and removed with all its contents on destruction. It lives
// for one benchmark, so the first run's layout serves every timed run.
struct Folder
{
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "kesta-startup-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { fs::remove_all(path); }
    fs::path path;
};

// Runs KestaDsk once; returns seconds until "shown", or a negative value on failure.
double runOnce(const fs::path &root, const char *platform)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    // Four variables are dropped from the inherited environment and then set again to point into
    // root or to the chosen platform. Settings, data and the message log therefore stay inside the
    // folder.
    std::vector<std::string> envStrings;
    for (char **e = environ; *e; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("KESTA_HOME=") && !entry.starts_with("XDG_DATA_HOME=")
            && !entry.starts_with("QT_QPA_PLATFORM=") && !entry.starts_with("KESTA_MESSAGE_LOG="))
            envStrings.push_back(entry);
    }
    envStrings.push_back("KESTA_HOME=" + (root / "Kesta").string());
    envStrings.push_back("XDG_DATA_HOME=" + (root / "xdg").string());
    envStrings.push_back(std::string("QT_QPA_PLATFORM=") + platform);
    envStrings.push_back("KESTA_MESSAGE_LOG=" + (root / "messages.log").string());
    std::vector<char *> env;
    for (std::string &s : envStrings)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::string program = KESTADSK_PROGRAM;
    std::string option = "--quit-after-startup";
    // posix_spawn takes char *, so the strings hold writable copies and data() is passed.
    char *argv[] = {program.data(), option.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdout becomes the pipe's write end, and the child closes the read end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Timing starts before posix_spawn, so process creation is part of the figure.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        return -1;
    }
    double seconds = -1;
    std::string seen;
    char buffer[256];
    ssize_t n;
    // Reading goes on until end of file, that is, until the child closes its stdout. The time is
    // taken at the first "shown\n" in the accumulated text, even if the line arrives split over
    // two reads.
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<std::size_t>(n));
        if (seconds < 0 && seen.find("shown\n") != std::string::npos)
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A run counts only if the child exited normally with status 0. A run without "shown" stays at
    // -1.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

void startup(benchmark::State &state, const char *platform)
{
    Folder folder;
    // This untimed first run does the one-time set-up, so later runs start from a laid-out folder.
    if (runOnce(folder.path, platform) < 0) { // lays out the folder and registers the file type
        state.SkipWithError("KestaDsk did not start");
        return;
    }
    for (auto _ : state) {
        const double seconds = runOnce(folder.path, platform);
        if (seconds < 0) {
            state.SkipWithError("KestaDsk did not start");
            return;
        }
        // The measured seconds replace the benchmark's own timer for this iteration.
        state.SetIterationTime(seconds);
    }
    state.SetLabel("goal: median <= 300 ms");
}

void startupOffscreen(benchmark::State &state) { startup(state, "offscreen"); }
void startupXcb(benchmark::State &state) { startup(state, "xcb"); }

} // namespace

// One iteration per repetition gives ten separate launches, and only their aggregates are
// reported.
BENCHMARK(startupOffscreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    // The xcb case is registered only when DISPLAY is set, and before Initialize, so filters apply
    // to it.
    if (std::getenv("DISPLAY"))
        benchmark::RegisterBenchmark("startupXcb", startupXcb)
                ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(10)
                ->ReportAggregatesOnly(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
