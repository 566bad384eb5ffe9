#pragma once
// The tray icon (a StatusNotifier item through the app indicator library,
// which falls back to the older tray protocol by itself) and its menu, drawn
// from the tray's menu model.

#include "core/application.hpp"
#include "core/tray_menu.hpp"

#include <string>

typedef struct _AppIndicator AppIndicator;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace varnok::shell::desktop {

class TrayIcon {
public:
    // Loop thread; the icon stays for the application's life.
    TrayIcon(core::Application& app, const std::string& tooltip, const core::TrayMenu& menu);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    void set(const std::string& tooltip, const core::TrayMenu& menu);

private:
    core::Application& app_;
    std::string icon_directory_;
    AppIndicator* indicator_ = nullptr;
    // Every menu's accelerators: it outlives each replaced menu, whose items'
    // labels still let go of it as they are disposed.
    GtkAccelGroup* accelerators_ = nullptr;
};

}  // namespace varnok::shell::desktop
