#pragma once
// Agent sessions and the machine-wide agent slots: start_agent, send_text,
// interrupt, kill_session, has_session, list_sessions, machine_agents.

namespace varnok::app {
class CommandTable;
}

namespace varnok::host {

void register_agent_commands(app::CommandTable& table);

}  // namespace varnok::host
