#include "host/sessions/pane.hpp"

namespace varnok::host {

void Job::terminate(std::chrono::milliseconds limit) {
    if (keeper) {
        keeper->release();
        keeper->wait_gone(limit);
    }
    keeper.reset();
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
