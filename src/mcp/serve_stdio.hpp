#pragma once

#include "base/result.hpp"

namespace varnok::mcp {

// Serves the MCP protocol on standard input and output until standard input ends.
Result<void> serve_stdio();

}  // namespace varnok::mcp
