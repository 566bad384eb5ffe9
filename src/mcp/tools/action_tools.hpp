#pragma once
// The tools that work on one card's diff and events: reading the diff, filing a
// review comment, asking for a command window and writing the card's ticket or
// base. In the action role the card is always the session's own.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <optional>
#include <string>

namespace varnok::mcp {

// The assistant names the card by id; any other role gets its own card.
Result<Json> target_card(const McpContext& context, const std::optional<std::string>& id);

Result<Json> get_diff(const McpContext& context, const Json& arguments);
Result<Json> add_review_comment(const McpContext& context, const Json& arguments);
Result<Json> run_in_window(const McpContext& context, const Json& arguments);
Result<Json> set_task_fields(const McpContext& context, const Json& arguments);

}  // namespace varnok::mcp
