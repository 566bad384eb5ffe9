#pragma once
// The tray icon's tooltip and its menu in the normal and the waiting form, as
// data the tray draws and the tests read.

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <optional>
#include <string>
#include <vector>

namespace varnok::core {

struct TrayItem {
    bool separator = false;
    std::string id;  // what comes back when the item is chosen
    std::string label;
    bool enabled = true;
    std::string accelerator;  // empty when none
};

using TrayMenu = std::vector<TrayItem>;

// The waiting text, else the product name (with the state root when a
// private one is in use).
Result<std::string> tray_title(const std::optional<std::string>& text, const platform::Environment& environment);

TrayMenu tray_menu(const std::optional<std::string>& waiting);

}  // namespace varnok::core
