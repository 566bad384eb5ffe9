#pragma once

namespace varnok::app {
class CommandTable;
class Application;
}

namespace varnok::host {

// One-shot agent processes, git, setup commands, ports, prerequisites, Codex homes.
void register_process_commands(app::CommandTable& table);

}  // namespace varnok::host
