#pragma once
// Message boxes and the folder picker. Each runs as an async command: its
// worker waits while the dialog shows on the event loop, which keeps running.

namespace varnok::app {
class CommandTable;
}

namespace varnok::shell::desktop {

void register_dialog_facility(app::CommandTable& facilities);

}  // namespace varnok::shell::desktop
