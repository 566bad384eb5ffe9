#pragma once
// The main window and the capture panel: showing, opening, closing and
// resizing, and handing the focus back when the panel closes.

namespace varnok::app {

class CommandTable;

void register_main_and_capture_window_commands(CommandTable& table);

}  // namespace varnok::app
