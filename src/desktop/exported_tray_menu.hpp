#pragma once
// The tray's menu exported on the session bus for the StatusNotifier host to draw
// (the com.canonical.dbusmenu interface), rebuilt whole from the menu model on each change.

#include "core/application.hpp"
#include "core/tray_menu.hpp"

typedef struct _DbusmenuServer DbusmenuServer;

namespace varnok::shell::desktop {

class ExportedTrayMenu {
public:
    static constexpr const char* path = "/MenuBar";

    // Loop thread; a chosen item goes to the tray's menu handler.
    explicit ExportedTrayMenu(core::Application& app);
    ~ExportedTrayMenu();
    ExportedTrayMenu(const ExportedTrayMenu&) = delete;
    ExportedTrayMenu& operator=(const ExportedTrayMenu&) = delete;

    void set(const core::TrayMenu& menu);

private:
    core::Application& app_;
    DbusmenuServer* server_ = nullptr;
};

}  // namespace varnok::shell::desktop
