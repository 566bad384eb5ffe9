#pragma once
// What one MCP server process knows of the agent session it serves, read once
// from the environment the agent passed down.

#include "base/result.hpp"

#include <string>

namespace varnok::platform {
class Environment;
}

namespace varnok::mcp {

enum class Role {
    task,       // a card's own agent (the default)
    assistant,  // the project assistant
    action,     // a prompt action run against a card or the project
};

struct McpContext {
    std::string home;     // the state root
    std::string project;  // the project directory; empty when no project is known
    // The directory of the project's event logs; empty when there is neither a
    // project nor VARNOK_EVENTS, and then nothing can be filed.
    std::string events;
    std::string task;  // the session's own card id; empty when it has none
    Role role = Role::task;
};

// Fails only when the state root cannot be found.
Result<McpContext> mcp_context(const platform::Environment& environment);

}  // namespace varnok::mcp
