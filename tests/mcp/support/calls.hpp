#pragma once
// Tool calls to a fresh server, and what they leave in the event logs.

#include "support/run_server.hpp"

#include "base/json.hpp"

#include <string>
#include <vector>

namespace varnok::mcp::testing {


struct ToolAnswer {
    bool is_error = false;
    std::string text;
};

// One "tools/call" of `tool` with `arguments` (JSON text), in a process of its own.
ToolAnswer call_tool(const EnvList& env, const std::string& tool, const std::string& arguments,
                     const std::string& cwd = "/");

// The "varnok" payloads of a log's lines, each line checked to be
// {"at": <integer>, "varnok": {...}}.
std::vector<Json> logged_events(const std::string& log_text);

}  // namespace varnok::mcp::testing
