#pragma once
// What choosing a tray menu item does: "open" brings the main window forward;
// the quit items become events for the pages, which decide how to quit.

#include <string_view>

namespace varnok::core {

class Application;

void handle_menu_event(Application& app, std::string_view id);

}  // namespace varnok::core
