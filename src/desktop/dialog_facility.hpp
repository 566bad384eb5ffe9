#pragma once
// Message boxes and the folder picker. Each runs as an async command: its
// worker waits while the dialog shows on the event loop, which keeps running.

namespace varnok::core {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_dialog_facility(core::CommandTable& facilities);

}  // namespace varnok::shell::desktop
