/*
 * Queues tasks for workers that start on demand and leave after idling too long.
 */
#include "core/thread_pool.hpp"

namespace varnok::core {

ThreadPool::ThreadPool(std::chrono::milliseconds idle_limit) : idle_limit_(idle_limit) {}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    task_ready_.notify_all();
}

void ThreadPool::submit(std::function<void()> task) {
    {
        std::lock_guard guard(lock_);
        tasks_.push_back(std::move(task));
        // Counts the tasks queued ahead: with one idle worker, a second task queued before it
        // wakes sees 1 > 1 fail and starts another.
        if (idle_ > tasks_.size() - 1) {
            task_ready_.notify_one();
            return;
        }
    }
    workers_.start([this] { work(); });
}

void ThreadPool::work() {
    std::unique_lock guard(lock_);
    while (true) {
        if (tasks_.empty()) {
            ++idle_;
            const bool woken = task_ready_.wait_for(guard, idle_limit_, [&] { return stopping_ || !tasks_.empty(); });
            --idle_;
            // Woken with an empty queue means stopping, so queued tasks still run first.
            if (!woken || tasks_.empty()) break;
        }
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        guard.unlock();
        task();
        guard.lock();
    }
}

}  // namespace varnok::core
