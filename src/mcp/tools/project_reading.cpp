/*
 * Gathers one JSON answer from the stored project, its repositories, its columns and what
 * read_active gives for the context's home. Arguments are checked before anything is read, and a
 * failed read of the project or the repositories ends the call with that failure. The remaining
 * fields have fallbacks, so an incomplete project still gives an answer.
 */
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/tools/proposal_tools.hpp"

namespace varnok::mcp {
namespace {

// A value of another type, such as null or a string, gives [], so readers can iterate without a
// type check.
Json array_or_empty(const Json& project, std::string_view key) {
    const Json& value = key_value(project, key);
    return value.is_array() ? value : Json::array();
}

}  // namespace

Result<Json> get_project(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, Empty);
    if (!args) return args.failure();
    auto project = read_project(context);
    if (!project) return project.failure();
    Json answer = Json::object();
    answer["name"] = stored_or(*project, "name", nullptr);
    auto repos = project_repos(context);
    if (!repos) return repos.failure();
    answer["repos"] = Json(*repos);
    for (const char* key : {"ticketBranch", "assistantInstructions", "taskInstructions"}) {
        answer[key] = stored_or(*project, key, nullptr);
    }
    for (const char* key : {"assistantAllow", "actions", "columns"}) answer[key] = array_or_empty(*project, key);
    const Json& review_runs = key_value(*project, "reviewRuns");
    answer["reviewRuns"] = review_runs.is_string() ? review_runs : Json("");
    // Worked out by project_columns, unlike "columns" above, which is the stored array as it
    // stands.
    answer["columnOrder"] = string_list_value(project_columns(context));
    answer["maxConcurrent"] = stored_or(read_active(context.home), "maxConcurrent", 3);
    return answer;
}

}  // namespace varnok::mcp
