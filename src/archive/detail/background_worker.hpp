// One background thread that runs posted tasks in order, so that block checks and file writes
// overlap with inflating on a machine with a second core. The thread starts with the first
// task; when it cannot be started, tasks run at once on the caller's thread. The destructor
// waits for every posted task.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace kesta::archive::detail {

class BackgroundWorker
{
public:
    BackgroundWorker() = default;
    ~BackgroundWorker();
    BackgroundWorker(const BackgroundWorker &) = delete;
    BackgroundWorker &operator=(const BackgroundWorker &) = delete;

    // Queues the task; the returned ticket is done when it and every earlier task have run.
    std::uint64_t post(std::function<void()> task);
    void waitFor(std::uint64_t ticket);
    void drain() { waitFor(m_posted); }

private:
    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    std::uint64_t m_posted = 0;
    std::uint64_t m_done = 0;
    bool m_stopping = false;
    bool m_inline = false;
    std::thread m_thread;
};

} // namespace kesta::archive::detail
