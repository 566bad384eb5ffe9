/*
 * Adds the host-process commands to one table by passing it to each group's register function; a
 * new group needs its call here.
 */
#include "commands/processes/process_commands.hpp"

#include "commands/processes/command_groups.hpp"

namespace varnok::host {

void register_process_commands(core::CommandTable& table) {
    register_agent_process_commands(table);
    register_git_command(table);
    register_setup_command(table);
    register_port_command(table);
    register_prerequisite_command(table);
    register_codex_home_commands(table);
}

}  // namespace varnok::host
