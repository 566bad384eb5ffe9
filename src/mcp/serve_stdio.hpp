#pragma once

#include "base/result.hpp"
#include "mcp/session/context.hpp"

namespace varnok::mcp {

// Serves the MCP protocol for that session: requests are read as lines from `in`, replies
// written as lines to `out`, until `in` ends.
Result<void> serve_lines(const McpContext& context, int in, int out);

// Serves the MCP protocol on standard input and output until standard input ends.
Result<void> serve_stdio();

}  // namespace varnok::mcp
