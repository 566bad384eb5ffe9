#pragma once
// The asynchronous runtime: an elastic pool of worker threads. A task that
// blocks for minutes (a setup run) holds one worker; when no worker is idle a
// new one starts, so quick tasks never wait behind slow ones. Idle workers
// end after a while.

#include "platform/thread_group.hpp"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

namespace varnok::core {

class ThreadPool {
public:
    explicit ThreadPool(std::chrono::milliseconds idle_limit = std::chrono::seconds(30));
    ~ThreadPool();  // runs the queued tasks, waits for the running ones and joins the workers

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void submit(std::function<void()> task);

private:
    void work();

    std::chrono::milliseconds idle_limit_;
    std::mutex lock_;
    std::condition_variable task_ready_;
    std::deque<std::function<void()>> tasks_;
    size_t idle_ = 0;
    bool stopping_ = false;
    platform::ThreadGroup workers_;  // last: joined before the members above go
};

}  // namespace varnok::core
