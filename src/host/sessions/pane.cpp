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

bool is_alive(PaneState& state) {
    std::lock_guard guard(state.lock);
    return !state.exit.has_value();
}

}  // namespace varnok::host
