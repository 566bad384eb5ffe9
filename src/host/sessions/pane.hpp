#pragma once
// A pane: one hosted terminal running one shell line, with its output buffer,
// attached views, exit status and what to log at its end. Lookups hand out a
// PaneHandle, which keeps the shared parts alive after the pane has left its
// table.

#include "host/event_emitter.hpp"
#include "host/sessions/output_buffer.hpp"
#include "platform/terminal/keeper.hpp"
#include "platform/terminal/pty.hpp"
#include "platform/terminal/slot_lock.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace varnok::host {

// What to log when the pane's process ends: the "window" text and the log path.
struct Watch {
    std::string window;
    std::string log;
};

// A terminal view attached to a pane: its id, where its events go, and the
// output it has not been sent yet (see view_sender.hpp).
struct View {
    std::string id;
    const EventEmitter* emitter;
    std::string backlog{};  // whole characters, oldest first
    bool behind = false;  // the backlog outgrew its bound: a replay of the buffer is due instead
    std::chrono::steady_clock::time_point replayed_at{};  // when the view was last sent a replay
};

// How a pane's shell ended: an exit status, or the name of the signal that
// ended it ("int", "kill", ...), then with no status.
struct ExitStatus {
    std::optional<uint32_t> code;
    std::string signal;

    std::string status_text() const { return code ? std::to_string(*code) : std::string(); }
};

struct PaneOutput {
    std::mutex lock;
    OutputBuffer buffer;
    std::vector<View> views;
    size_t incomplete = 0;      // bytes at the buffer's end that begin a character still cut short
    bool sending_due = false;   // the view sender has been asked to send this pane's views their output
    bool read_to_end = false;   // the reader has stopped: the terminal's output ended or it was closed
    bool printed = false;       // the terminal has printed something
    std::chrono::steady_clock::time_point printed_at{};  // when it last did
    // Until then its output is the agent drawing its screen again for a new size, not a sign of life.
    std::chrono::steady_clock::time_point redrawn_until{};
    // When its quiet was last reported (quiet_watch.hpp); none once that was followed by output and reported so.
    std::optional<std::chrono::steady_clock::time_point> quiet_told_at;
    std::condition_variable reader_stopped;  // signalled once read_to_end is set
};

// A pane's life, in order; it only ever moves forward.
//   starting  its shell is started, the pane not yet in its table
//   running   in its table, its shell running
//   ended     its shell ended by itself: the status is recorded and, when the
//             pane is watched, its "died" line written
//   released  its processes were ended and its job let go: it was killed or
//             replaced, or it was an agent session that had ended. A pane
//             released while running writes no "died" line.
enum class PaneLife { starting, running, ended, released };

inline bool is_alive(PaneLife life) { return life < PaneLife::ended; }

struct PaneState {
    std::mutex lock;
    PaneLife life = PaneLife::starting;
    std::optional<Watch> watch;
    std::optional<ExitStatus> exit;  // once the shell has ended
};

// How long after a resize the terminal's output counts as the redrawing of its screen.
constexpr auto redraw_after_resize = std::chrono::seconds(1);

// The pane's terminal, shared by the pane, its handles and the terminal views.
// The terminal's own queue lock serializes every write to its input, and its
// resizes need no lock. Its own thread reads what the terminal prints into
// the pane's output (output_pipeline.hpp); when the last holder lets go, that
// reader is stopped and joined and the terminal closes.
class Terminal {
public:
    // Starts the reader; throws std::system_error when it cannot.
    Terminal(std::shared_ptr<platform::Pty> pty, std::shared_ptr<PaneOutput> output);
    ~Terminal();
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    Result<void> write(std::string_view bytes) { return pty_->write(bytes); }
    // The agent draws its screen again for the new size: what it prints for a moment is no sign of life.
    Result<void> resize(uint16_t cols, uint16_t rows);

private:
    std::shared_ptr<platform::Pty> pty_;
    std::shared_ptr<PaneOutput> output_;
    std::jthread reader_;
};

struct PaneHandle {
    std::string run_id;
    std::shared_ptr<Terminal> terminal;
    std::shared_ptr<PaneOutput> output;
    std::shared_ptr<PaneState> state;
};

// What owns a pane's processes: its keeper once the shell runs, and for an
// agent session the machine-wide slot. Dropping it ends every process of the
// pane and frees the slot.
// How long a job's processes get to end before it is given up on.
inline constexpr auto job_end_limit = std::chrono::seconds(5);

struct Job {
    std::unique_ptr<platform::SlotLock> slot;
    std::unique_ptr<platform::Keeper> keeper;

    // Ends every process and waits until they are gone, at most `limit`.
    void terminate(std::chrono::milliseconds limit);
};

struct Pane {
    std::unique_ptr<Job> job;  // none once an agent session's exit waiter closed it
    PaneHandle handle;
    // The project an agent session was started for; empty for command windows.
    std::string owner;
};

// Moves the life on to `next`; answers false, changing nothing, when it is
// there or past it already. Call with the state's lock held.
bool advance(PaneState& state, PaneLife next);

bool is_alive(PaneState& state);

// Advances the life to released under the state's lock.
void mark_released(PaneState& state);

}  // namespace varnok::host
