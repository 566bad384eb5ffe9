#pragma once
// The tray icon in the older XEmbed tray, for desktops that have such a tray but no
// StatusNotifier host: a primary click opens the main window, a secondary one the menu.

#include "core/application.hpp"
#include "core/tray_menu.hpp"

#include <string>

typedef struct _GtkStatusIcon GtkStatusIcon;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkAccelGroup GtkAccelGroup;

namespace varnok::shell::desktop {

class XembedTrayIcon {
public:
    // Loop thread; hidden until shown.
    explicit XembedTrayIcon(core::Application& app);
    ~XembedTrayIcon();
    XembedTrayIcon(const XembedTrayIcon&) = delete;
    XembedTrayIcon& operator=(const XembedTrayIcon&) = delete;

    void set(const std::string& tooltip, const core::TrayMenu& menu);
    void show(bool shown);

private:
    static void on_activate(GtkStatusIcon* icon, void* self);
    static void on_popup_menu(GtkStatusIcon* icon, unsigned button, unsigned time, void* self);

    core::Application& app_;
    GtkStatusIcon* icon_ = nullptr;
    GtkWidget* menu_ = nullptr;
    // Every menu's accelerators: it outlives each replaced menu, whose items'
    // labels still let go of it as they are disposed.
    GtkAccelGroup* accelerators_ = nullptr;
};

}  // namespace varnok::shell::desktop
