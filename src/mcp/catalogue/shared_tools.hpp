#pragma once
// Tool definitions that more than one role's list carries.

#include "mcp/catalogue/schema_form.hpp"

#include <cstdint>
#include <string_view>

namespace varnok::mcp {

// How many tasks one list_tasks answer holds when the call names no limit; the
// tool's description states it, so both read this one constant.
inline constexpr int64_t DEFAULT_LIST_LIMIT = 50;

ToolSpec list_tasks_schema();
// `with_id`: the assistant's versions name the card; the action session's work on its own.
Json get_diff_schema(bool with_id);
Json add_review_comment_schema(bool with_id);
// `with_start`: only a card's own agent may queue what it files.
Json create_task_schema(std::string_view body_description, bool with_start);

}  // namespace varnok::mcp
