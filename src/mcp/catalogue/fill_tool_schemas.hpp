#pragma once
// The role's tool list as "tools/list" serves it: completed with the project's
// repo names and column ids as they are at this moment.

#include "base/json.hpp"
#include "mcp/session/context.hpp"

namespace varnok::mcp {

// One {"name","description","inputSchema"} object per tool, in list order.
Json fill_tool_schemas(const McpContext& context);

}  // namespace varnok::mcp
