/*
 * Terminal and Job order their shutdown steps here, and PaneState's life moves only forward.
 */
#include "host/sessions/pane.hpp"

#include "host/sessions/output_pipeline.hpp"

namespace varnok::host {

Terminal::Terminal(std::shared_ptr<platform::Pty> pty, std::shared_ptr<PaneOutput> output)
    : pty_(std::move(pty)), output_(output), reader_(pump_output, pty_, std::move(output)) {}

Result<void> Terminal::resize(uint16_t cols, uint16_t rows) {
    {
        // The period is set before the resize, or the first redrawn output could pass for a sign
        // of life.
        std::lock_guard guard(output_->lock);
        output_->redrawn_until = std::chrono::steady_clock::now() + redraw_after_resize;
    }
    return pty_->resize(cols, rows);
}

// This runs before the members go, so the reader is told to stop before its jthread joins it.
Terminal::~Terminal() { pty_->stop(); }

void Job::terminate(std::chrono::milliseconds limit) {
    if (keeper) {
        keeper->release();
        keeper->wait_gone(limit);
    }
    keeper.reset();
    // The slot goes last, after the processes.
    slot.reset();
}

bool advance(PaneState& state, PaneLife next) {
    if (state.life >= next) return false;
    state.life = next;
    return true;
}

void mark_released(PaneState& state) {
    std::lock_guard guard(state.lock);
    advance(state, PaneLife::released);
}

bool is_alive(PaneState& state) {
    std::lock_guard guard(state.lock);
    return is_alive(state.life);
}

}  // namespace varnok::host
