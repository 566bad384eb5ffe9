#pragma once
// Agent sessions and the machine-wide agent slots: start_agent, send_text,
// interrupt, kill_session, has_session, list_sessions, machine_agents.

#include <string>
#include <string_view>

namespace varnok::app {
class CommandTable;
}

namespace varnok::host {

void register_agent_commands(app::CommandTable& table);

// The text as it goes inside a bracketed paste: with every start and end of
// paste marker taken out, so the text cannot end the paste early and have
// the rest typed as keys.
std::string paste_safe(std::string_view text);

}  // namespace varnok::host
