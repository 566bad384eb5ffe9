#pragma once
// The foreground window on X11: the window manager's active window when it
// names one (EWMH), else the window holding the input focus. Without X11
// there is none and nothing is activated.

#include "core/frontmost.hpp"

namespace varnok::shell::desktop {

class X11Foreground : public core::ForegroundWindows {
public:
    std::optional<core::NativeWindow> active() override;
    std::optional<pid_t> owner(core::NativeWindow window) override;
    void activate(core::NativeWindow window) override;
};

}  // namespace varnok::shell::desktop
