#pragma once
// Terminal views: pty_open, pty_write, pty_resize, pty_close.

namespace varnok::app {
class CommandTable;
}

namespace varnok::host {

void register_view_commands(app::CommandTable& table);

}  // namespace varnok::host
