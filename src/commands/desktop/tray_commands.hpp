#pragma once
// The tray's side of quitting: menu choices become events for the pages, and
// the pages set the tray's waiting form while a quit waits for agents.

#include <string_view>

namespace varnok::app {

class Application;
class CommandTable;

// A tray menu item was chosen.
void handle_menu_event(Application& app, std::string_view id);

void register_tray_commands(CommandTable& table);

}  // namespace varnok::app
