#pragma once
// A process a test forks to stand for another program (a listener, a sleeper). Whatever path the
// test takes, nothing it started outlives it: the process and its group are killed and reaped when
// the object goes (a failed assertion returns early, an exception unwinds), and the kernel kills it
// should the test process die first. Either way it would otherwise hold the test's output open, and
// CTest waits for that output to end.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>

namespace varnok::testing {

class ForkedChild {
public:
    // Forks a child in a process group of its own that runs `body`, then ends; `body` may exec.
    explicit ForkedChild(const std::function<void()>& body);
    ~ForkedChild();
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    pid_t pid() const { return pid_; }
    // Its wait status once it has ended, waiting up to `timeout`; nothing while it still runs.
    std::optional<int> wait(std::chrono::milliseconds timeout);
    // Kills it and its group and waits for its end, unless it has already been seen to end.
    void kill();

private:
    pid_t pid_;
    std::optional<int> status_;
};

}  // namespace varnok::testing
