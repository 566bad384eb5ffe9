/*
 * Turns a role's static tool specs into the JSON array that is served, adding what is known only
 * at call time. fill_tool_schemas reads the repo names and column ids once, then takes each spec
 * from tools_for_role, edits its properties in place and moves the finished schema into the
 * output. The edits are driven by property keys, so a tool gets current values simply by naming a
 * property repo, repos or column.
 */
#include "mcp/catalogue/fill_tool_schemas.hpp"

#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/catalogue/role_tools.hpp"

#include <cstdio>
#include <cstdlib>

namespace varnok::mcp {
namespace {

void complete_repos(Json& repos, const std::vector<std::string>& names) {
    Json items = Json::object();
    items["type"] = "string";
    items["enum"] = string_list_value(names);
    repos["items"] = std::move(items);
    // The old text is read before it is replaced, so the names follow what the schema already
    // said, such as create_task's note that repos defaults to all of them.
    const std::string before = key_text(repos, "description");
    repos["description"] = before + " Available: " + joined(names) + ".";
}

void complete_column(Json& column, const std::vector<std::string>& ids) {
    // For an array the allowed values constrain the elements, so the enum goes under "items", as
    // with list_tasks; on the array itself it would be compared with the whole list.
    if (key_text(column, "type") == "array") column["items"]["enum"] = string_list_value(ids);
    else column["enum"] = string_list_value(ids);
}

// A window belongs to a card, so a session without one is refused the call: its description
// says so rather than promising a run somewhere.
void describe_without_card(ToolSpec& tool) {
    tool.description =
        "Start a shell line that keeps running after the turn ends, in a window of a card's own worktree. This "
        "session is not running against a card, so there is no card for a window to belong to and the call is "
        "refused: run the line in this turn instead.";
    tool.inputSchema["properties"]["command"]["description"] =
        "The shell line a card's window would run, from the root of the card's worktree — e.g. npm run dev.";
}

Json& properties_of(ToolSpec& tool) {
    auto found = tool.inputSchema.find("properties");
    if (found == tool.inputSchema.end() || !found->is_object()) {
        // object_schema writes "properties" even for a tool without arguments, such as complete,
        // so getting here means a spec was built some other way: a programming error, not bad
        // input.
        std::fputs("every tool schema names its properties\n", stderr);
        std::abort();
    }
    return *found;
}

}  // namespace

Json fill_tool_schemas(const McpContext& context) {
    auto names = repo_names(context);
    // If the names cannot be had, the list is treated as empty and the tools are still served,
    // without repo choices.
    const std::vector<std::string> repos = names ? *names : std::vector<std::string>();
    const std::vector<std::string> columns = project_columns(context);
    Json list = Json::array();
    for (ToolSpec& tool : tools_for_role(context)) {
        Json& props = properties_of(tool);
        // An empty enum would permit no value at all, so with no repos the property keeps its open
        // form.
        if (!repos.empty() && props.contains("repos")) complete_repos(props["repos"], repos);
        if (!repos.empty() && props.contains("repo")) props["repo"]["enum"] = string_list_value(repos);
        if (props.contains("column")) complete_column(props["column"], columns);
        if (tool.name == "run_in_window" && context.task.empty()) describe_without_card(tool);
        Json entry = Json::object();
        entry["name"] = tool.name;
        entry["description"] = tool.description;
        // props points into this schema, so each edit must come before the move.
        entry["inputSchema"] = std::move(tool.inputSchema);
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace varnok::mcp
