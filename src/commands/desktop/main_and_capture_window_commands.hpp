#pragma once
// The main window and the capture panel: showing, opening, closing and
// resizing, and handing the focus back when the panel closes.

namespace varnok::core {
class CommandTable;
}

namespace varnok::app {

void register_main_and_capture_window_commands(core::CommandTable& table);

}  // namespace varnok::app
