#pragma once
// The capture panel's window: a small frameless page kept above the others,
// opened on the monitor under the pointer.

#include "app/panel_geometry.hpp"
#include "base/result.hpp"
#include "desktop/desktop_shell.hpp"

namespace varnok::shell::desktop {

class PanelWindow {
public:
    explicit PanelWindow(DesktopShell& shell) : shell_(shell) {}

    bool exists() const;
    Result<void> open(const app::PanelSize& inner);
    Result<void> focus();
    void destroy();
    Result<void> resize(double height);

private:
    DesktopShell& shell_;
};

}  // namespace varnok::shell::desktop
