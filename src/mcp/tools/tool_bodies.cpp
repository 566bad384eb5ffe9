#include "mcp/tools/tool_bodies.hpp"

#include "mcp/arguments/read_args.hpp"
#include "mcp/tools/card_tools.hpp"

#include <array>
#include <utility>

namespace varnok::mcp {
namespace {

// Tools whose lists are already served but whose work comes with a later
// version: the arguments are read as the finished tool will read them, and the
// agent is told that nothing was done.
template <const RecordSpec& record>
Result<Json> not_built_yet(const McpContext&, const Json& arguments) {
    auto args = read_args(arguments, record);
    if (!args) return args.failure();
    return fail("This tool is not built into this version of Varnok yet, so it did nothing. Tell the human what you "
                "meant to do with it.");
}

constexpr std::array<std::pair<std::string_view, ToolBody>, 23> bodies = {{
    {"reply", reply},
    {"get_task", get_task},
    {"complete", complete},
    {"add_repo", not_built_yet<AddRepoArgs>},
    {"get_diff", not_built_yet<DiffArgs>},
    {"show_task", show_task},
    {"move_task", not_built_yet<MoveArgs>},
    {"list_tasks", list_tasks},
    {"reset_task", not_built_yet<RequiredId>},
    {"set_action", not_built_yet<ActionArgs>},
    {"create_task", create_task},
    {"update_task", not_built_yet<UpdateArgs>},
    {"delete_task", not_built_yet<RequiredId>},
    {"get_project", not_built_yet<Empty>},
    {"update_repo", not_built_yet<UpdateRepoArgs>},
    {"remove_repo", not_built_yet<RepoArg>},
    {"reorder_task", not_built_yet<ReorderArgs>},
    {"selected_task", selected_task},
    {"delete_action", not_built_yet<NameArg>},
    {"run_in_window", not_built_yet<WindowArgs>},
    {"update_project", not_built_yet<ProjectArgs>},
    {"set_task_fields", not_built_yet<FieldsArgs>},
    {"add_review_comment", not_built_yet<CommentArgs>},
}};

}  // namespace

ToolBody tool_body(std::string_view name) {
    for (const auto& [tool, body] : bodies) {
        if (tool == name) return body;
    }
    return nullptr;
}

}  // namespace varnok::mcp
