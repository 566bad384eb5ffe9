/*
 * Feeds one child's input from a queue on a dedicated thread. write and close_when_written only
 * change state under the lock and signal; the thread takes the queue in batches and writes them
 * with the lock free. It alone writes to the pipe and closes it once it ends, which the child sees
 * as the end of its input.
 */
#include "host/processes/stdin_writer.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace varnok::host {

StdinWriter::StdinWriter(platform::UniqueFd pipe)
    : pipe_(std::move(pipe)), wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Non-blocking, so a full pipe gives EAGAIN and the thread waits in poll, where wake_ can
    // interrupt it; a blocking write could not be woken.
    fcntl(pipe_.get(), F_SETFL, fcntl(pipe_.get(), F_GETFL) | O_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

StdinWriter::~StdinWriter() {
    {
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    // The thread may be asleep in either of two places: this wakes the wait for work, and the
    // eventfd wakes the wait for room.
    queued_.notify_one();
    const uint64_t one = 1;
    if (::write(wake_.get(), &one, sizeof one) < 0) {
        // The counter is full, so the writer is woken already.
    }
    thread_.join();
}

Result<void> StdinWriter::write(std::string bytes) {
    {
        std::lock_guard guard(lock_);
        if (error_) return fail(*error_);
        if (closing_ || stopping_) return fail(os_error_text(EPIPE));
        queue_ += bytes;
    }
    queued_.notify_one();
    return {};
}

void StdinWriter::close_when_written() {
    {
        std::lock_guard guard(lock_);
        closing_ = true;
    }
    queued_.notify_one();
}

// Waits until the pipe takes bytes; false when the writer is to stop.
bool StdinWriter::wait_writable() {
    // A pipe whose reader is gone also ends the poll, and the next write then reports the error.
    pollfd watched[2] = {{pipe_.get(), POLLOUT, 0}, {wake_.get(), POLLIN, 0}};
    while (poll(watched, 2, -1) < 0) {
        if (errno != EINTR) return false;
    }
    return !(watched[1].revents & POLLIN);
}

void StdinWriter::run() {
    std::string batch;
    for (;;) {
        {
            std::unique_lock guard(lock_);
            queued_.wait(guard, [&] { return stopping_ || closing_ || !queue_.empty(); });
            // With closing_ set and bytes still queued the loop goes on, so they are written
            // first; stopping_ drops them.
            if (stopping_ || (queue_.empty() && closing_)) break;
            batch.swap(queue_);
        }
        size_t written = 0;
        while (written < batch.size()) {
            const ssize_t n = ::write(pipe_.get(), batch.data() + written, batch.size() - written);
            if (n >= 0) {
                // A write may be partial: 70000 bytes into a pipe with room for 65536 leave 4464
                // for after the wait.
                written += static_cast<size_t>(n);
            } else if (errno == EAGAIN) {
                if (!wait_writable()) break;
            } else if (errno != EINTR) {
                std::lock_guard guard(lock_);
                error_ = os_error_text(errno);
                break;
            }
        }
        batch.clear();
        std::lock_guard guard(lock_);
        if (error_ || stopping_) break;
    }
    pipe_.reset();
}

}  // namespace varnok::host
