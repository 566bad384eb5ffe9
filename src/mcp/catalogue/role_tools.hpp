#pragma once
// The tool list of each session role, in the order the agents see it.

#include "mcp/catalogue/schema_form.hpp"
#include "mcp/session/context.hpp"

namespace varnok::mcp {

// A card's own agent: complete, reply, list_tasks, get_task, selected_task, create_task.
ToolList task_session_tools();

// The project assistant: eighteen tools, from list_tasks to delete_action.
ToolList assistant_session_tools();
// The last six of them, which propose changes to the project itself.
ToolList assistant_project_tools();

// A prompt action: get_task, get_diff, add_review_comment, run_in_window, set_task_fields.
ToolList action_session_tools();

ToolList tools_for_role(const McpContext& context);

}  // namespace varnok::mcp
