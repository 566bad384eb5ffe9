#pragma once
// Command windows: open_window, kill_window, has_window, list_windows,
// capture, watch_window, is_dead.

namespace varnok::core {
class CommandTable;
}

namespace varnok::host {

void register_command_window_commands(core::CommandTable& table);

}  // namespace varnok::host
