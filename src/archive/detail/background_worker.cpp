// The background worker of the archive reader.
#include "archive/detail/background_worker.hpp"

#include <system_error>

namespace kesta::archive::detail {

BackgroundWorker::~BackgroundWorker()
{
    // A worker that never started a thread, because nothing was posted or because it runs inline,
    // has nothing to stop or join.
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // The flag is set under the mutex so run() cannot miss it between its check and its wait;
        // run() still empties the queue before it returns.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

std::uint64_t BackgroundWorker::post(std::function<void()> task)
{
    if (!m_thread.joinable() && !m_inline) {
        try {
            m_thread = std::thread([this] { run(); });
        } catch (const std::system_error &) {
            m_inline = true; // no thread to be had: work on the caller's thread
        }
    }
    if (m_inline) {
        task();
        // Inline tickets count up as usual and are already done on return, so a later waitFor on
        // them returns at once.
        m_done = ++m_posted;
        return m_posted;
    }
    std::uint64_t ticket = 0;
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
        ticket = ++m_posted;
    }
    m_changed.notify_all();
    return ticket;
}

void BackgroundWorker::waitFor(std::uint64_t ticket)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_done >= ticket; });
}

void BackgroundWorker::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            return; // stopping, and every task has run
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The lock is released while the task runs so post and waitFor are not held up; m_done
        // rises only after the task returns, and tasks run in queue order, so m_done >= ticket
        // means that task and all before it are done.
        lock.unlock();
        task();
        lock.lock();
        ++m_done;
        m_changed.notify_all();
    }
}

} // namespace kesta::archive::detail
