#pragma once
// The tray icon and its menu, drawn from the tray's menu model: a StatusNotifier item of our
// own with its menu on the session bus, and, on X11 while no StatusNotifier watcher holds that
// item, the same icon in an XEmbed tray where the desktop has one.

#include "core/application.hpp"
#include "core/tray_menu.hpp"
#include "desktop/exported_tray_menu.hpp"
#include "desktop/status_notifier_item.hpp"
#include "desktop/xembed_tray_icon.hpp"

#include <optional>
#include <string>

namespace varnok::shell::desktop {

class TrayIcon {
public:
    // Loop thread; the icon stays for the application's life.
    TrayIcon(core::Application& app, const std::string& tooltip, const core::TrayMenu& menu);

    void set(const std::string& tooltip, const core::TrayMenu& menu);

private:
    ExportedTrayMenu menu_;
    std::optional<XembedTrayIcon> xembed_;  // X11 only: the toolkit's XEmbed icon complains elsewhere
    std::optional<StatusNotifierItem> item_;
};

}  // namespace varnok::shell::desktop
