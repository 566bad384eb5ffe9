#pragma once
// The writer of one child's standard input. Callers hand it bytes and return at
// once; its own thread writes them, so a child that stops reading holds up
// nobody but that thread.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace varnok::host {

class StdinWriter {
public:
    explicit StdinWriter(platform::UniqueFd pipe);
    // Closes the pipe at once; bytes not written yet are dropped.
    ~StdinWriter();
    StdinWriter(const StdinWriter&) = delete;
    StdinWriter& operator=(const StdinWriter&) = delete;

    // Queues the bytes. Fails with the system's error text of an earlier write
    // that failed (the child closed its input, say) or when the input is closing.
    Result<void> write(std::string bytes);

    // Closes the pipe once everything queued has been written.
    void close_when_written();

private:
    void run();
    bool wait_writable();

    platform::UniqueFd pipe_;
    platform::UniqueFd wake_;  // an eventfd that interrupts a wait for room in the pipe
    std::mutex lock_;
    std::condition_variable queued_;
    std::string queue_;
    bool closing_ = false;  // after what is queued
    bool stopping_ = false; // at once
    std::optional<std::string> error_;
    std::thread thread_;
};

}  // namespace varnok::host
