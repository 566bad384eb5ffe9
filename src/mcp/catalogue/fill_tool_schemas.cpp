#include "mcp/catalogue/fill_tool_schemas.hpp"

#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/catalogue/role_tools.hpp"

#include <cstdio>
#include <cstdlib>

namespace varnok::mcp {
namespace {

constexpr std::string_view card_worktree = "this card's own worktree";
constexpr std::string_view project_checkout = "the project's own checkout, which is the human's";

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

void complete_repos(Json& repos, const std::vector<std::string>& names) {
    Json items = Json::object();
    items["type"] = "string";
    items["enum"] = string_list_value(names);
    repos["items"] = std::move(items);
    const std::string before = key_text(repos, "description");
    repos["description"] = before + " Available: " + joined(names) + ".";
}

void complete_column(Json& column, const std::vector<std::string>& ids) {
    if (key_text(column, "type") == "array") column["items"]["enum"] = string_list_value(ids);
    else column["enum"] = string_list_value(ids);
}

void reword_for_project_checkout(ToolSpec& tool) {
    replace_all(tool.description, card_worktree, project_checkout);
    tool.inputSchema["properties"]["command"]["description"] =
        "The shell line, run from the root of " + std::string(project_checkout) + " — e.g. npm run dev.";
}

Json& properties_of(ToolSpec& tool) {
    auto found = tool.inputSchema.find("properties");
    if (found == tool.inputSchema.end() || !found->is_object()) {
        std::fputs("every tool schema names its properties\n", stderr);
        std::abort();
    }
    return *found;
}

}  // namespace

Json fill_tool_schemas(const McpContext& context) {
    auto names = repo_names(context);
    const std::vector<std::string> repos = names ? *names : std::vector<std::string>();
    const std::vector<std::string> columns = project_columns(context);
    Json list = Json::array();
    for (ToolSpec& tool : tools_for_role(context)) {
        Json& props = properties_of(tool);
        if (!repos.empty() && props.contains("repos")) complete_repos(props["repos"], repos);
        if (!repos.empty() && props.contains("repo")) props["repo"]["enum"] = string_list_value(repos);
        if (props.contains("column")) complete_column(props["column"], columns);
        if (tool.name == "run_in_window" && context.task.empty()) reword_for_project_checkout(tool);
        Json entry = Json::object();
        entry["name"] = tool.name;
        entry["description"] = tool.description;
        entry["inputSchema"] = std::move(tool.inputSchema);
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace varnok::mcp
