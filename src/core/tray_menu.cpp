/*
 * Builds the tray's tooltip text and its menu as plain values, drawing nothing. Each function
 * takes an optional text: in the title it replaces the usual name, in the menu it adds a disabled
 * first row and swaps the two quit entries for others. Nothing is kept between calls.
 */
#include "core/tray_menu.hpp"

#include "base/utf8.hpp"
#include "host/env/state_root.hpp"

namespace varnok::core {
namespace {

TrayItem item(std::string id, std::string label, std::string accelerator = {}) {
    return TrayItem{false, std::move(id), std::move(label), true, std::move(accelerator)};
}

TrayItem separator() { return TrayItem{true, {}, {}, false, {}}; }

}  // namespace

Result<std::string> tray_title(const std::optional<std::string>& text, const platform::Environment& environment) {
    if (text) return *text;
    auto private_root = environment.non_empty_text("VARNOK_HOME");
    // Without a usable private root the plain name is enough, so the state root is not looked up
    // and cannot fail the call.
    if (!private_root || !is_valid_utf8(*private_root)) return std::string("Varnok");
    auto root = env::state_home(environment);
    if (!root) return root.failure();
    return "Varnok \u2014 " + *root;
}

TrayMenu tray_menu(const std::optional<std::string>& waiting) {
    TrayMenu menu;
    if (waiting) {
        menu.push_back(TrayItem{false, "waiting", *waiting, false, {}});
        menu.push_back(separator());
    }
    menu.push_back(item("open", "Open Varnok"));
    menu.push_back(separator());
    if (waiting) {
        menu.push_back(item("varnok://quit-now", "Quit now"));
        menu.push_back(item("varnok://cancel-quit", "Cancel quit"));
    } else {
        menu.push_back(item("varnok://quit-when-finished", "Quit when agents finish"));
        menu.push_back(item("quit", "Quit Varnok", "CmdOrCtrl+Q"));
    }
    return menu;
}

}  // namespace varnok::core
