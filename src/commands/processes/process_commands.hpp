#pragma once

namespace varnok::core {
class CommandTable;
class Application;
}

namespace varnok::host {

// One-shot agent processes, git, setup commands, ports, prerequisites, Codex homes.
void register_process_commands(core::CommandTable& table);

}  // namespace varnok::host
