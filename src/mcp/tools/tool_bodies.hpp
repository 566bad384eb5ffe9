#pragma once
// The tool bodies by name, for the dispatcher.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <string_view>

namespace varnok::mcp {

using ToolBody = Result<Json> (*)(const McpContext& context, const Json& arguments);

// The body of that name; nullptr when no tool has it.
ToolBody tool_body(std::string_view name);

}  // namespace varnok::mcp
