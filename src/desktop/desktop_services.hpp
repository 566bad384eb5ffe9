#pragma once
// The desktop as the commands see it: the main and capture windows, the
// foreground window, the tray and notifications. Without a display only
// notifications work; the rest answers that there is no window or tray.

#include "core/desktop.hpp"
#include "desktop/notifier.hpp"
#include "desktop/panel_window.hpp"
#include "desktop/tray_host_watch.hpp"
#include "desktop/tray_icon.hpp"
#include "desktop/x11_foreground.hpp"

#include <memory>
#include <optional>

namespace varnok::shell::desktop {

class DesktopServices : public core::Desktop {
public:
    // `shell` is null without a display.
    DesktopServices(core::Application& app, DesktopShell* shell);

    // Builds the tray icon in its normal form; a display only.
    Result<void> create_tray();

    void raise_main() override;
    void keep_activation_token(std::string token) override;
    void hide_main() override;
    core::ForegroundWindows& foreground() override { return foreground_; }
    bool panel_exists() override;
    void prepare_panel() override;
    Result<void> open_panel(const core::PanelSize& inner) override;
    Result<void> focus_panel() override;
    Result<void> destroy_panel() override;
    Result<void> resize_panel(double height) override;
    Result<void> set_tray(const std::string& tooltip, const core::TrayMenu& menu) override;
    bool tray_shown() override;
    Result<void> notify(const core::Notification& notification) override;

private:
    core::Application& app_;
    DesktopShell* shell_;
    X11Foreground foreground_;
    std::optional<PanelWindow> panel_;
    std::unique_ptr<TrayIcon> tray_;
    std::optional<TrayHostWatch> tray_hosts_;
    Notifier notifier_;
};

}  // namespace varnok::shell::desktop
