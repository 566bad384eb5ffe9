#include "platform/thread_group.hpp"

namespace varnok::platform {

// A thread joined here may still start another: each turn takes the threads
// started since the last.
ThreadGroup::~ThreadGroup() {
    for (;;) {
        std::list<std::jthread> all;
        {
            std::lock_guard guard(lock_);
            closing_ = true;
            all.splice(all.end(), running_);
            all.splice(all.end(), ended_);
        }
        if (all.empty()) return;
    }
}

void ThreadGroup::start(std::function<void()> work) {
    std::list<std::jthread> ended;  // joined once the lock is let go
    std::lock_guard guard(lock_);
    ended.swap(ended_);
    const auto self = running_.emplace(running_.end());
    try {
        *self = std::jthread([this, self, work = std::move(work)] {
            work();
            std::lock_guard guard(lock_);
            if (!closing_) ended_.splice(ended_.end(), running_, self);
        });
    } catch (...) {
        running_.erase(self);
        throw;
    }
}

}  // namespace varnok::platform
