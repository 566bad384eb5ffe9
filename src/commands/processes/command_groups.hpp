#pragma once
// The groups of host-process commands; process_commands.cpp registers them all.

namespace varnok::core {
class CommandTable;
}

namespace varnok::host {

void register_agent_process_commands(core::CommandTable& table);
void register_git_command(core::CommandTable& table);
void register_setup_command(core::CommandTable& table);
void register_port_command(core::CommandTable& table);
void register_prerequisite_command(core::CommandTable& table);
void register_codex_home_commands(core::CommandTable& table);

}  // namespace varnok::host
