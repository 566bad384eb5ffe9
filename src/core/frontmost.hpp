#pragma once
// The memory of the window that was in front of another application when the
// capture panel opened, so closing the panel can hand the focus back.

#include <sys/types.h>

#include <mutex>
#include <optional>

namespace varnok::core {

using NativeWindow = unsigned long;

// The window system's view of the foreground window.
class ForegroundWindows {
public:
    virtual ~ForegroundWindows() = default;
    virtual std::optional<NativeWindow> active() = 0;
    virtual std::optional<pid_t> owner(NativeWindow window) = 0;
    // A request; the window system may refuse it.
    virtual void activate(NativeWindow window) = 0;
};

class Frontmost {
public:
    void set(std::optional<NativeWindow> window);
    // The remembered window, leaving nothing remembered.
    std::optional<NativeWindow> take();

private:
    std::mutex lock_;
    std::optional<NativeWindow> window_;
};

// Remembers the foreground window only when another process owns it.
void remember_frontmost(Frontmost& memory, ForegroundWindows& system, pid_t self);
void forget_frontmost(Frontmost& memory);
void restore_frontmost(Frontmost& memory, ForegroundWindows& system);

}  // namespace varnok::core
