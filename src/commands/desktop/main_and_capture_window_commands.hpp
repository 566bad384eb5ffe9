#pragma once
// The main window and the capture panel: showing, opening, closing and
// resizing, and handing the focus back when the panel closes.

namespace varnok::app {

class Application;
class CommandTable;

// Forgets the remembered foreground window, then brings the main window forward.
void show_main(Application& app);

void register_window_commands(CommandTable& table);

}  // namespace varnok::app
