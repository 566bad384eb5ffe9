/*
 * Feeds one menu model to the exported menu and, on X11, to an XEmbed icon as well, which is shown
 * or hidden as the StatusNotifier item reports its registration.
 */
#include "desktop/tray_icon.hpp"

#include "context/built_in.hpp"
#include "core/show_main.hpp"
#include "desktop/activation.hpp"

#include <gdk/gdkx.h>

namespace varnok::shell::desktop {

TrayIcon::TrayIcon(core::Application& app, const std::string& tooltip, const core::TrayMenu& menu)
    : menu_(app) {
    if (GDK_IS_X11_DISPLAY(gdk_display_get_default())) xembed_.emplace(app);
    set(tooltip, menu);
    // The XEmbed icon shows while no watcher holds the item.
    item_.emplace(std::string(context::identifier), tooltip, ExportedTrayMenu::path,
                  StatusNotifierItem::Handlers{[&app] { core::show_main(app); },
                                               [](std::string token) { keep_activation_token(std::move(token)); },
                                               [this](bool registered) {
                                                   if (xembed_) xembed_->show(!registered);
                                               }});
}

void TrayIcon::set(const std::string& tooltip, const core::TrayMenu& menu) {
    menu_.set(menu);
    if (xembed_) xembed_->set(tooltip, menu);
    // The constructor calls this before the item exists, so the menu is filled first; the item
    // then gets its first title from its own constructor argument.
    if (item_) item_->set_title(tooltip);
}

}  // namespace varnok::shell::desktop
