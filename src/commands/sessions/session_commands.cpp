/*
 * Registers the terminal view, agent and command window commands in one table, so start-up code
 * needs a single call for the three groups.
 */
#include "commands/sessions/session_commands.hpp"

#include "commands/sessions/agent_commands.hpp"
#include "commands/sessions/command_window_commands.hpp"
#include "commands/sessions/view_commands.hpp"

namespace varnok::host {

void register_session_commands(core::CommandTable& table) {
    register_view_commands(table);
    register_agent_commands(table);
    register_command_window_commands(table);
}

}  // namespace varnok::host
