#pragma once
// JSON-RPC request handling: initialize, ping, tools/list and tools/call; every
// other method is answered as unknown, or not at all when it carries no id.

#include "base/json.hpp"
#include "mcp/session/context.hpp"

#include <optional>
#include <string_view>

namespace varnok::mcp {

// The reply to one request, or nothing when none is due.
std::optional<Json> handle_request(const McpContext& context, const Json& request);

// A failed tool call: a successful reply whose result has "isError" true.
Json tool_error(const Json& id, std::string_view text);

// The reply to a line that is not JSON.
Json parse_error_reply(std::string_view message);

}  // namespace varnok::mcp
