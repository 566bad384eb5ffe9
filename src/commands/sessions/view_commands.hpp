#pragma once
// Terminal views: pty_open, pty_write, pty_resize, pty_close.

namespace varnok::core {
class CommandTable;
}

namespace varnok::host {

void register_view_commands(core::CommandTable& table);

}  // namespace varnok::host
