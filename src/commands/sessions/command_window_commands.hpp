#pragma once
// Command windows: open_window, kill_window, has_window, list_windows,
// capture, watch_window, is_dead.

namespace varnok::app {
class CommandTable;
}

namespace varnok::host {

void register_command_window_commands(app::CommandTable& table);

}  // namespace varnok::host
