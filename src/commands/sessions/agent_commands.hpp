#pragma once
// Agent sessions and the machine-wide agent slots: start_agent, send_text,
// interrupt, kill_session, has_session, list_sessions, machine_agents.

namespace varnok::core {
class CommandTable;
}

namespace varnok::host {

void register_agent_commands(core::CommandTable& table);

}  // namespace varnok::host
