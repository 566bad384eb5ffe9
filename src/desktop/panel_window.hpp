#pragma once
// The capture panel's window: a small frameless page kept above the others,
// opened on the monitor under the pointer.

#include "base/result.hpp"
#include "core/panel_geometry.hpp"
#include "desktop/desktop_shell.hpp"

#include <glib.h>

namespace varnok::shell::desktop {

// The window may be made ahead, hidden, with its page loaded: opening it then
// only sets its size and place and shows it. Each page serves one opening, so
// closing destroys the window, and the next one is made ahead again.
class PanelWindow {
public:
    explicit PanelWindow(DesktopShell& shell) : shell_(shell) {}
    ~PanelWindow();
    PanelWindow(const PanelWindow&) = delete;
    PanelWindow& operator=(const PanelWindow&) = delete;

    // The window is shown.
    bool exists() const;
    // Makes the window ahead, hidden, unless one exists; from now on again after each close.
    void prepare();
    Result<void> open(const core::PanelSize& inner);
    Result<void> focus();
    void destroy();
    Result<void> resize(double height);

private:
    std::shared_ptr<WebWindow> shown() const;
    WindowSpec spec(const core::PanelSize& inner);
    // A new hidden window; none when the shell could not make it.
    std::shared_ptr<WebWindow> make(const core::PanelSize& inner);

    DesktopShell& shell_;
    bool made_ahead_ = false;
    guint remake_source_ = 0;  // the pending making of the next window
};

}  // namespace varnok::shell::desktop
