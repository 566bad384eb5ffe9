/*
 * Maps a tool's name to the function that carries it out, through one constant table scanned from
 * the front. A caller has to test the result before calling it, because an unknown name gives a
 * null pointer.
 */
#include "mcp/tools/tool_bodies.hpp"

#include "mcp/tools/action_tools.hpp"
#include "mcp/tools/card_tools.hpp"
#include "mcp/tools/proposal_tools.hpp"

#include <array>
#include <utility>

namespace varnok::mcp {
namespace {

// The size must follow the entries: too small does not compile, too large leaves entries with an
// empty name and a null body. Order does not affect the result while names are unique.
constexpr std::array<std::pair<std::string_view, ToolBody>, 23> bodies = {{
    {"reply", reply},
    {"get_task", get_task},
    {"complete", complete},
    {"add_repo", add_repo},
    {"get_diff", get_diff},
    {"show_task", show_task},
    {"move_task", move_task},
    {"list_tasks", list_tasks},
    {"reset_task", reset_task},
    {"set_action", set_action},
    {"create_task", create_task},
    {"update_task", update_task},
    {"delete_task", delete_task},
    {"get_project", get_project},
    {"update_repo", update_repo},
    {"remove_repo", remove_repo},
    {"reorder_task", reorder_task},
    {"selected_task", selected_task},
    {"delete_action", delete_action},
    {"run_in_window", run_in_window},
    {"update_project", update_project},
    {"set_task_fields", set_task_fields},
    {"add_review_comment", add_review_comment},
}};

}  // namespace

// The match is exact, including case.
ToolBody tool_body(std::string_view name) {
    for (const auto& [tool, body] : bodies) {
        if (tool == name) return body;
    }
    return nullptr;
}

}  // namespace varnok::mcp
