#pragma once
// Threads that end by themselves, owned by one object. A thread that has ended
// is joined at the next start; the group's destruction joins the rest, so
// whatever blocks in one of them must have been woken before.

#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace varnok::platform {

class ThreadGroup {
public:
    ThreadGroup() = default;
    // Joins every thread, also those they start meanwhile; never call it on
    // one of them.
    ~ThreadGroup();
    ThreadGroup(const ThreadGroup&) = delete;
    ThreadGroup& operator=(const ThreadGroup&) = delete;

    // Runs `work` on a thread of the group; throws std::system_error when no
    // thread can be started.
    void start(std::function<void()> work);

private:
    std::mutex lock_;
    std::list<std::jthread> running_;
    std::list<std::jthread> ended_;  // joined by the next start
    bool closing_ = false;
};

}  // namespace varnok::platform
