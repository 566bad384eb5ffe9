#pragma once
// The project assistant's tools that change nothing themselves: each checks the
// request against the project as it stands, files a proposal to the assistant's
// log and answers its receipt; the human decides in the app. get_project is the
// view they are made from.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

namespace varnok::mcp {

Result<Json> get_project(const McpContext& context, const Json& arguments);

Result<Json> move_task(const McpContext& context, const Json& arguments);
Result<Json> update_task(const McpContext& context, const Json& arguments);
Result<Json> reorder_task(const McpContext& context, const Json& arguments);
Result<Json> delete_task(const McpContext& context, const Json& arguments);
Result<Json> reset_task(const McpContext& context, const Json& arguments);

Result<Json> update_project(const McpContext& context, const Json& arguments);
Result<Json> add_repo(const McpContext& context, const Json& arguments);
Result<Json> update_repo(const McpContext& context, const Json& arguments);
Result<Json> remove_repo(const McpContext& context, const Json& arguments);

Result<Json> set_action(const McpContext& context, const Json& arguments);
Result<Json> delete_action(const McpContext& context, const Json& arguments);

}  // namespace varnok::mcp
