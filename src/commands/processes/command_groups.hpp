#pragma once
// The groups of host-process commands; process_commands.cpp registers them all.

namespace varnok::app {
class CommandTable;
}

namespace varnok::host {

void register_agent_process_commands(app::CommandTable& table);
void register_git_command(app::CommandTable& table);
void register_setup_command(app::CommandTable& table);
void register_port_command(app::CommandTable& table);
void register_prerequisite_command(app::CommandTable& table);
void register_codex_home_commands(app::CommandTable& table);

}  // namespace varnok::host
