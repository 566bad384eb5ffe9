#pragma once
// The tool bodies over cards: reading the board, filing and showing cards, and a
// card agent's signals. Each takes the session context and the call's arguments
// object, and answers a JSON value or an error text for the agent.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <string_view>

namespace varnok::mcp {

Result<Json> list_tasks(const McpContext& context, const Json& arguments);
Result<Json> get_task(const McpContext& context, const Json& arguments);
Result<Json> selected_task(const McpContext& context, const Json& arguments);
// The card's view completed with its body, branches, merge state and comments.
Result<Json> task_summary(const McpContext& context, std::string_view id);

Result<Json> create_task(const McpContext& context, const Json& arguments);
Result<Json> show_task(const McpContext& context, const Json& arguments);
// Succeeds when every id names a card on the board.
Result<void> find_cards(const McpContext& context, const std::vector<std::string>& ids);

Result<Json> complete(const McpContext& context, const Json& arguments);
Result<Json> reply(const McpContext& context, const Json& arguments);

}  // namespace varnok::mcp
