#pragma once
// The desktop side of a pseudo-terminal: the master end, never blocking. One
// thread reads it (read_chunk); writes that the terminal cannot take at once
// wait in a bounded queue that the reading thread flushes, so no writer ever
// blocks, also when the processes on the slave end have ended or do not read.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace varnok::platform {

struct PtyPair {
    int master = -1;
    int slave = -1;
};

// A new terminal of that size; both ends close-on-exec, the master non-blocking.
Result<PtyPair> open_pty(uint16_t cols, uint16_t rows);

class Pty {
public:
    explicit Pty(UniqueFd master);
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    Result<void> resize(uint16_t cols, uint16_t rows);

    // Whether the slave end has echo switched off (a silent read waits there).
    bool echo_off() const;

    // Writes all the bytes now or queues what the terminal cannot take yet;
    // once the output has ended, drops them. Fails only when the queue would
    // grow beyond its bound.
    Result<void> write(std::string_view bytes);

    enum class Read { data, end, stopped };
    // Waits for output and reads up to `capacity` bytes into `into`, flushing
    // queued input meanwhile. `end`: the slave end is closed by every process
    // (EIO) or the read failed; `stopped`: stop() was called.
    Read read_chunk(char* into, size_t capacity, size_t& got);

    // Makes read_chunk answer `stopped` from now on.
    void stop();

private:
    void wake() const;
    void flush_queued();
    void mark_ended();

    UniqueFd master_;
    UniqueFd wake_fd_;
    mutable std::mutex queue_lock_;
    std::string queued_;
    size_t queued_from_ = 0;
    bool stopped_ = false;
    bool ended_ = false;  // the output ended: input can no longer reach anyone
};

}  // namespace varnok::platform
