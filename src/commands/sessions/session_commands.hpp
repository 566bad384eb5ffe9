#pragma once

namespace varnok::app {
class CommandTable;
}

namespace varnok::host {

// Terminal views, agent sessions and command windows.
void register_session_commands(app::CommandTable& table);

}  // namespace varnok::host
