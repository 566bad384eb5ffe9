#pragma once
// Values handed to Codex as configuration overrides on its command line.

#include "base/result.hpp"
#include "platform/environment.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnok::host {

// A double-quoted configuration string: \ " line feed and tab escaped.
std::string config_escape(std::string_view text);

// For each variable, in ascending byte order of the names:
// mcp_servers.varnok.env.<name>="<value>", which sets it for the MCP server
// Codex starts. Fails on the first name in that order that is not a variable
// name ("not an environment variable name: <name>").
Result<std::vector<std::string>> mcp_env_overrides(const platform::EnvChanges& env);

}  // namespace varnok::host
