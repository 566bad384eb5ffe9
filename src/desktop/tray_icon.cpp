#include "desktop/tray_icon.hpp"

#include "context/built_in.hpp"
#include "core/show_main.hpp"

namespace varnok::shell::desktop {

TrayIcon::TrayIcon(core::Application& app, const std::string& tooltip, const core::TrayMenu& menu)
    : menu_(app), xembed_(app) {
    set(tooltip, menu);
    // The XEmbed icon shows while no watcher holds the item.
    item_.emplace(std::string(context::identifier), tooltip, ExportedTrayMenu::path,
                  StatusNotifierItem::Handlers{[&app] { core::show_main(app); },
                                               [this](bool registered) { xembed_.show(!registered); }});
}

void TrayIcon::set(const std::string& tooltip, const core::TrayMenu& menu) {
    menu_.set(menu);
    xembed_.set(tooltip, menu);
    if (item_) item_->set_title(tooltip);
}

}  // namespace varnok::shell::desktop
