#pragma once

namespace varnok::core {
class CommandTable;
}

namespace varnok::host {

// Terminal views, agent sessions and command windows.
void register_session_commands(core::CommandTable& table);

}  // namespace varnok::host
