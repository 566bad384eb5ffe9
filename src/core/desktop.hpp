#pragma once
// What the commands need of the desktop: the main and the capture window, the
// foreground window, the tray and notifications. The desktop library
// implements it; without a display its window parts answer that there is none.

#include "base/result.hpp"
#include "core/frontmost.hpp"
#include "core/panel_geometry.hpp"
#include "core/tray_menu.hpp"

#include <string>

namespace varnok::core {

struct Notification {
    std::string title;
    std::string body;
    std::string project;
    std::string card;
};

class Desktop {
public:
    virtual ~Desktop() = default;

    // Unminimises, shows and focuses the "main" window.
    virtual void raise_main() = 0;
    // The next window brought forward takes the focus with this token, which another program
    // was given for us by the compositor or its launcher; a token serves once.
    virtual void keep_activation_token(std::string token) = 0;
    virtual void hide_main() = 0;
    virtual ForegroundWindows& foreground() = 0;

    // The capture window is shown.
    virtual bool panel_exists() = 0;
    // Makes the capture window ahead, hidden, with its page loaded, so that
    // opening it only shows it; again after each close. Nothing without a display.
    virtual void prepare_panel() = 0;
    // Shows the capture window with that inner size on the monitor under the
    // pointer (made now when none was made ahead), and focuses it.
    virtual Result<void> open_panel(const PanelSize& inner) = 0;
    virtual Result<void> focus_panel() = 0;
    // Destroys it without a close request; nothing when it does not exist.
    // The next one is made ahead once it is gone, when one was made ahead before.
    virtual Result<void> destroy_panel() = 0;
    // Keeps the width; "no panel window" when it does not exist.
    virtual Result<void> resize_panel(double height) = 0;

    // "no tray icon" when there is none.
    virtual Result<void> set_tray(const std::string& tooltip, const TrayMenu& menu) = 0;
    // Something on the desktop shows the tray icon now, so a person can reach its menu.
    virtual bool tray_shown() = 0;

    virtual Result<void> notify(const Notification& notification) = 0;
};

}  // namespace varnok::core
