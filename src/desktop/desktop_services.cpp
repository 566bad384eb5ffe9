/*
 * Carries out requests on the desktop by passing them to the shell, the panel, the tray icon and
 * the notifier. Which of these exist decides the answer: with a null shell, calls on the main
 * window do nothing, and opening, focusing or resizing the panel fails. The tray needs create_tray
 * to have succeeded first; until then set_tray fails and tray_shown is false.
 */
#include "desktop/desktop_services.hpp"

#include "desktop/activation.hpp"
#include "platform/environment.hpp"

namespace varnok::shell::desktop {

DesktopServices::DesktopServices(core::Application& app, DesktopShell* shell)
    : app_(app), shell_(shell), notifier_(app) {
    // The panel object exists exactly when there is a shell, so the methods below test panel_
    // alone.
    if (shell_) panel_.emplace(*shell_);
}

Result<void> DesktopServices::create_tray() {
    if (!shell_) return fail("no display for a tray icon");
    auto title = core::tray_title(std::nullopt, platform::Environment::process());
    // The checks come before either tray member is set, so a failed call leaves both as they were.
    if (!title) return fail("no state root to name the tray icon after: " + title.error());
    tray_ = std::make_unique<TrayIcon>(app_, *title, core::tray_menu(std::nullopt));
    tray_hosts_.emplace();
    return {};
}

void DesktopServices::raise_main() {
    if (shell_) shell_->show_main();
}

void DesktopServices::keep_activation_token(std::string token) {
    // The qualified name reaches the free function; without it this method would call itself
    // without end.
    if (shell_) desktop::keep_activation_token(std::move(token));
}

void DesktopServices::hide_main() {
    if (shell_) shell_->hide_main();
}

bool DesktopServices::panel_exists() { return panel_ && panel_->exists(); }

void DesktopServices::prepare_panel() {
    if (panel_) panel_->prepare();
}

Result<void> DesktopServices::open_panel(const core::PanelSize& inner) {
    if (!panel_) return fail("no display to open the capture window on");
    auto opened = panel_->open(inner);
    // Its page waits for this or the focus before it asks what to show: a compositor may give
    // the focus late, or not at all without an activation token.
    if (opened) app_.events().emit_to("panel", "varnok://panel-shown", nullptr);
    return opened;
}

Result<void> DesktopServices::focus_panel() {
    if (!panel_) return fail("no panel window");
    return panel_->focus();
}

Result<void> DesktopServices::destroy_panel() {
    // Having no panel to destroy counts as success, unlike focusing or resizing one.
    if (panel_) panel_->destroy();
    return {};
}

Result<void> DesktopServices::resize_panel(double height) {
    if (!panel_) return fail("no panel window");
    return panel_->resize(height);
}

Result<void> DesktopServices::set_tray(const std::string& tooltip, const core::TrayMenu& menu) {
    if (!tray_) return fail("no tray icon");
    tray_->set(tooltip, menu);
    return {};
}

bool DesktopServices::tray_shown() { return tray_ && tray_hosts_ && tray_hosts_->present(); }

Result<void> DesktopServices::notify(const core::Notification& notification) { return notifier_.show(notification); }

}  // namespace varnok::shell::desktop
