#include "core/frontmost.hpp"

namespace varnok::core {

void Frontmost::set(std::optional<NativeWindow> window) {
    std::lock_guard guard(lock_);
    window_ = window;
}

std::optional<NativeWindow> Frontmost::take() {
    std::lock_guard guard(lock_);
    auto window = window_;
    window_.reset();
    return window;
}

void remember_frontmost(Frontmost& memory, ForegroundWindows& system, pid_t self) {
    std::optional<NativeWindow> remembered;
    if (auto window = system.active()) {
        // A window without a known owner is not one of ours: ours always name their process.
        auto owner = system.owner(*window);
        if (!owner || *owner != self) remembered = window;
    }
    memory.set(remembered);
}

void forget_frontmost(Frontmost& memory) { memory.set(std::nullopt); }

// The lock is released before the window system is asked.
void restore_frontmost(Frontmost& memory, ForegroundWindows& system) {
    if (auto window = memory.take()) system.activate(*window);
}

}  // namespace varnok::core
