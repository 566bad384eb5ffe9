/*
 * Carries bytes both ways over a terminal's master end without making a writer wait. write() tries
 * the descriptor first and queues the rest, then wakes the poll in read_chunk through an eventfd,
 * and the reading thread flushes the queue when there is room. One mutex guards the queue and both
 * flags; it is not held during the poll or the read of output. Once output has ended, the queue is
 * dropped and later writes succeed without effect.
 */
#include "platform/terminal/pty.hpp"

#include "base/os_error.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace varnok::platform {
namespace {

// Input the terminal has not taken yet; an agent that stops reading for good
// must not make the desktop process hoard what is typed at it.
constexpr size_t queue_bound = 1 << 20;

}  // namespace

Result<PtyPair> open_pty(uint16_t cols, uint16_t rows) {
    PtyPair pair;
    winsize size{rows, cols, 0, 0};
    if (openpty(&pair.master, &pair.slave, nullptr, nullptr, &size) != 0) {
        return fail(os_failure("pseudo-terminal", errno));
    }
    fcntl(pair.master, F_SETFD, FD_CLOEXEC);
    fcntl(pair.slave, F_SETFD, FD_CLOEXEC);
    // A blocking master could hold up write() inside queue_lock_, and read_chunk would then wait
    // for that lock too.
    fcntl(pair.master, F_SETFL, fcntl(pair.master, F_GETFL) | O_NONBLOCK);
    return pair;
}

Pty::Pty(UniqueFd master) : master_(std::move(master)), wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Result<void> Pty::resize(uint16_t cols, uint16_t rows) {
    winsize size{rows, cols, 0, 0};
    if (ioctl(master_.get(), TIOCSWINSZ, &size) != 0) return fail(os_failure("pseudo-terminal size", errno));
    return {};
}

// Asking the master answers with the settings the slave's side uses; a failed query counts as echo
// on.
bool Pty::echo_off() const {
    termios settings;
    return tcgetattr(master_.get(), &settings) == 0 && (settings.c_lflag & ECHO) == 0;
}

Result<void> Pty::write(std::string_view bytes) {
    std::lock_guard guard(queue_lock_);
    if (ended_) return {};  // nobody is left to read it, as on a terminal whose program has ended
    // Bytes go straight out only when nothing is queued, or they would overtake earlier input.
    if (queued_.size() == queued_from_) {
        while (!bytes.empty()) {
            const ssize_t written = ::write(master_.get(), bytes.data(), bytes.size());
            if (written > 0) {
                bytes.remove_prefix(static_cast<size_t>(written));
            } else if (written < 0 && errno == EINTR) {
                continue;
            } else if (written < 0 && errno == EAGAIN) {
                break;
            } else {
                // Nobody holds the slave end any more: what is typed is lost,
                // as it would be on a terminal whose program has ended.
                return {};
            }
        }
        if (bytes.empty()) return {};
    }
    // Only unsent bytes count: with 1,048,570 waiting, 6 more fit and 7 fail.
    if (queued_.size() - queued_from_ + bytes.size() > queue_bound) {
        return fail("the terminal is not reading its input");
    }
    queued_.append(bytes);
    // The reader may be in a poll that began with an empty queue and so does not watch for room.
    wake();
    return {};
}

void Pty::flush_queued() {
    std::lock_guard guard(queue_lock_);
    while (queued_from_ < queued_.size()) {
        const ssize_t written = ::write(master_.get(), queued_.data() + queued_from_, queued_.size() - queued_from_);
        if (written > 0) {
            // The sent part stays in the string until all is flushed: after 60 of 100 bytes, the
            // next write starts at offset 60.
            queued_from_ += static_cast<size_t>(written);
        } else if (written < 0 && errno == EINTR) {
            continue;
        } else if (written < 0 && errno == EAGAIN) {
            return;
        } else {
            break;  // the slave end is gone: drop the rest
        }
    }
    queued_.clear();
    queued_from_ = 0;
}

void Pty::mark_ended() {
    std::lock_guard guard(queue_lock_);
    ended_ = true;
    queued_.clear();
    queued_from_ = 0;
}

void Pty::stop() {
    {
        std::lock_guard guard(queue_lock_);
        // Set before the wake, so the reader sees it when it comes round. If it is not polling
        // yet, the eventfd stays readable and its next poll returns at once.
        stopped_ = true;
    }
    wake();
}

void Pty::wake() const {
    const uint64_t one = 1;
    (void)!::write(wake_fd_.get(), &one, sizeof one);
}

Pty::Read Pty::read_chunk(char* into, size_t capacity, size_t& got) {
    got = 0;
    for (;;) {
        bool has_queue;
        {
            std::lock_guard guard(queue_lock_);
            if (stopped_) return Read::stopped;
            has_queue = queued_from_ < queued_.size();
        }
        // Room is watched for only while input is queued; an idle terminal is nearly always
        // writable and would turn this loop into a busy one.
        pollfd watched[2] = {{master_.get(), static_cast<short>(POLLIN | (has_queue ? POLLOUT : 0)), 0},
                             {wake_fd_.get(), POLLIN, 0}};
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            mark_ended();
            return Read::end;
        }
        if (watched[1].revents & POLLIN) {
            uint64_t count;
            (void)!::read(wake_fd_.get(), &count, sizeof count);
        }
        if (watched[0].revents & POLLOUT) flush_queued();
        // A hangup still leads to a read, so output left in the terminal is delivered before the
        // end is answered.
        if (watched[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t read_bytes = ::read(master_.get(), into, capacity);
            if (read_bytes > 0) {
                got = static_cast<size_t>(read_bytes);
                return Read::data;
            }
            if (read_bytes < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            mark_ended();  // EIO: every process let go of the slave end
            return Read::end;
        }
    }
}

}  // namespace varnok::platform
