#pragma once
// The tray's side of quitting: the pages set the tray's waiting form while a
// quit waits for agents, and ask whether the tray is shown at all.

namespace varnok::core {
class CommandTable;
}

namespace varnok::app {

void register_tray_commands(core::CommandTable& table);

}  // namespace varnok::app
