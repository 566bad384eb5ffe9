/*
 * Checks requests to change a project's settings or to add, change or drop one of its repos, and
 * files those that pass as proposals. The public functions read the arguments, and the helpers
 * above them trim, validate and collect the fields into JSON holding just what was passed. Checks
 * against the project's present state, such as its repos, actions and started cards, happen before
 * file_proposal, so a refused request leaves no proposal behind.
 */
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/board_index.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/git/branch_name.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/text/name_length.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/proposal_tools.hpp"
#include "mcp/tools/repo_path.hpp"
#include "platform/file_status.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// Returns its own copy, so the result does not depend on how long the text it was cut from lives.
std::string trimmed(std::string_view text) { return std::string(trim_white_space(text)); }

// Names the changed fields for the summary. update_repo also takes an empty result to mean that no
// field was passed, so joined has to give empty text for an empty list.
std::string sorted_keys(const Json& fields) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    return joined(keys);
}

// A repo's name becomes the folder of its worktrees, so it must be one path component, and
// never one that reads as an option. The app names a repo after its folder, so any other
// folder's name ("My App") is one.
Result<void> check_repo_name(std::string_view name) {
    // The length 3 is spelled out because the set ends in a NUL, which would otherwise end the
    // literal and drop out of the search. "My App" passes; "..", "-x" and "a/b" do not.
    const bool one_component = !name.empty() && name != "." && name != ".." && !name.starts_with('-') &&
                               name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
    if (one_component) return {};
    return fail("not a repo name: " + std::string(name));
}

// Hands back the resolved path, and callers file that instead of the text they were given. The
// error shows it too, so the agent sees where its path led.
Result<std::string> existing_directory(std::string_view path) {
    std::string resolved = resolve_repo_path(path);
    if (!platform::is_directory(resolved)) return fail("No directory at " + resolved + ".");
    return resolved;
}

// A single string is refused instead of being wrapped in a list. Inside a list, entries are
// trimmed, and blank or non-text ones are dropped without an error: " git status ", 3 and "" leave
// just "git status". A list with nothing usable gives an empty array, which still counts as a
// change.
Result<Json> assistant_allow(const Json& given) {
    if (!given.is_array()) return fail("assistantAllow is a list of patterns, one per entry, not one string.");
    Json patterns = Json::array();
    for (const Json& element : given) {
        const std::string pattern = element.is_string() ? trimmed(element.get_ref<const std::string&>()) : "";
        if (!pattern.empty()) patterns.push_back(pattern);
    }
    return patterns;
}

Result<std::string> review_runs(const McpContext& context, std::string_view given) {
    std::string value = trimmed(given);
    auto actions = project_actions(context);
    if (!actions) return actions.failure();
    // An empty value passes without naming an action. The actions are read before this test, so a
    // failure to read them fails the call even then.
    if (value.empty() || contains(*actions, value)) return value;
    const std::string has = actions->empty() ? "It has none." : "It has: " + joined(*actions) + ".";
    return fail("This project has no action called " + value + ". " + has);
}

// Collects the settings that were passed and stops at the first bad one. A key absent from the
// result was not asked for; a key holding empty text was, and the difference is what lets a
// setting be blanked.
Result<Json> project_fields(const McpContext& context, const Args& args) {
    Json fields = Json::object();
    if (const auto name = args.text("name")) {
        // Unlike the other texts here, a name may not be blank. Both this test and the length
        // check use the trimmed form, which is also what gets filed.
        if (trimmed(*name).empty()) return fail("A project needs a name. It is what its tab shows.");
        auto short_enough = check_name_length("A project's name", trimmed(*name));
        if (!short_enough) return short_enough.failure();
        fields["name"] = trimmed(*name);
    }
    if (const auto pattern = args.text("ticketBranch")) {
        const std::string value = trimmed(*pattern);
        // "work/{key}" passes and "work/ticket" is refused, while empty text skips the test and is
        // filed as it is.
        if (!value.empty() && value.find("{key}") == std::string::npos) {
            return fail(
                "A ticket branch pattern has to contain {key}, or every ticket would name the same branch. Pass an "
                "empty string to turn ticket branches off.");
        }
        fields["ticketBranch"] = value;
    }
    for (const char* key : {"assistantInstructions", "taskInstructions"}) {
        if (const auto text = args.text(key)) fields[key] = trimmed(*text);
    }
    // Taken as a raw value and not as text, so that assistant_allow can tell a list from a string
    // and explain the difference.
    if (args.has("assistantAllow")) {
        auto patterns = assistant_allow(args.value("assistantAllow"));
        if (!patterns) return patterns.failure();
        fields["assistantAllow"] = std::move(*patterns);
    }
    if (const auto runs = args.text("reviewRuns")) {
        auto value = review_runs(context, *runs);
        if (!value) return value.failure();
        fields["reviewRuns"] = *value;
    }
    if (const auto cap = args.integer("maxConcurrent")) {
        if (*cap < 1) return fail("At least one session, or nothing in Ready would ever start.");
        fields["maxConcurrent"] = *cap;
    }
    return fields;
}

Result<void> check_not_registered(const McpContext& context, const std::string& path) {
    auto repos = project_repos(context);
    if (!repos) return repos.failure();
    for (const Json& repo : *repos) {
        // The stored path goes through the same resolving as the new one, so two spellings that
        // resolve alike count as the same repo. The path passed in must already be resolved, as
        // add_repo's is.
        if (resolve_repo_path(key_text(repo, "path")) == path) {
            return fail("That repo is already registered on this project.");
        }
    }
    return {};
}

Result<void> check_name_free(const McpContext& context, const std::string& name) {
    auto names = repo_names(context);
    if (!names) return names.failure();
    if (contains(*names, name)) return fail("Another repo on this project is already called " + name + ".");
    return {};
}

// Position is not handled here: it is a place among the project's repos, not a field of this one,
// and update_repo files it beside the fields.
Result<Json> repo_fields(const Args& args) {
    Json fields = Json::object();
    if (const auto path = args.text("path")) {
        auto directory = existing_directory(*path);
        if (!directory) return directory.failure();
        fields["path"] = *directory;
    }
    if (const auto branch = args.text("defaultBranch")) {
        // A blank branch is refused, whereas a blank setup below is accepted and filed as empty
        // text.
        if (trimmed(*branch).empty()) return fail("A repo forks its cards from a branch, so it needs one named.");
        auto checked = check_branch("A default branch", trimmed(*branch));
        if (!checked) return checked.failure();
        fields["defaultBranch"] = trimmed(*branch);
    }
    if (const auto setup = args.text("setup")) fields["setup"] = trimmed(*setup);
    return fields;
}

// The titles of the cards that have worktrees of the repo, in board order.
Result<std::vector<std::string>> cards_holding(const McpContext& context, const std::string& repo) {
    auto board = BoardIndex::read(context, {"repos", "started", "title"});
    if (!board) return board.failure();
    std::vector<std::string> titles;
    for (size_t i = 0; i < board->size(); ++i) {
        const Json& card = board->summary(i);
        // Both conditions are needed. A card that names the repo but has not started is not
        // counted as holding it, and neither is a started card that works in other repos.
        if (contains(string_list(key_value(card, "repos")), repo) && truthy(key_value(card, "started"))) {
            titles.push_back(key_text(card, "title"));
        }
    }
    return titles;
}

}  // namespace

Result<Json> update_project(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, ProjectArgs);
    if (!args) return args.failure();
    auto fields = project_fields(context, *args);
    if (!fields) return fields.failure();
    if (fields->empty()) {
        return fail(
            "Nothing to change. Pass at least one of name, ticketBranch, assistantInstructions, taskInstructions, "
            "assistantAllow, reviewRuns, maxConcurrent.");
    }
    // Has to be built before the fields are moved into the proposal; afterwards there would be no
    // keys left to name.
    const std::string asked = "Change " + sorted_keys(*fields) + " on this project.";
    Json proposal = Json::object();
    proposal["fields"] = std::move(*fields);
    return file_proposal(context, "update_project", proposal, asked);
}

Result<Json> add_repo(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, AddRepoArgs);
    if (!args) return args.failure();
    auto path = existing_directory(*args->text("path"));
    if (!path) return path.failure();
    // Compares the resolved path, so it must follow existing_directory.
    auto fresh = check_not_registered(context, *path);
    if (!fresh) return fresh.failure();
    const std::string name = trimmed(args->text("name").value_or(""));
    // A name left out or made of spaces skips these checks and is not put in the proposal, which
    // leaves the naming to whoever carries it out.
    if (!name.empty()) {
        auto short_enough = check_name_length("A repo's name", name);
        if (!short_enough) return short_enough.failure();
        auto safe = check_repo_name(name);
        if (!safe) return safe.failure();
        auto free = check_name_free(context, name);
        if (!free) return free.failure();
    }
    Json proposal = Json::object();
    proposal["path"] = *path;
    if (!name.empty()) proposal["name"] = name;
    const std::string as = name.empty() ? "" : " as " + name;
    return file_proposal(context, "add_repo", proposal, "Register " + *path + as + " on this project.");
}

Result<Json> update_repo(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, UpdateRepoArgs);
    if (!args) return args.failure();
    const std::string repo = *args->text("repo");
    auto found = find_repo(context, repo);
    if (!found) return found.failure();
    auto safe = check_repo_name(repo);
    if (!safe) return safe.failure();
    auto fields = repo_fields(*args);
    if (!fields) return fields.failure();
    std::string changed = sorted_keys(*fields);
    Json proposal = Json::object();
    proposal["repo"] = repo;
    proposal["fields"] = *fields;
    if (const auto position = args->integer("position")) {
        auto repos = project_repos(context);
        if (!repos) return repos.failure();
        const int64_t count = static_cast<int64_t>(repos->size());
        // Positions count from 1 to the number of repos, so with three repos 0 and 4 are refused.
        if (*position < 1 || *position > count) {
            const std::string n = std::to_string(count);
            return fail("This project has " + n + " repos, so position must be 1 to " + n + ".");
        }
        proposal["position"] = *position;
        // Joins the merge order to the field names: setup with a position reads "setup, merge
        // order", and a position alone reads "merge order".
        changed += changed.empty() ? "merge order" : ", merge order";
    }
    // By now changed covers both the fields and the position, so it is empty only when neither was
    // passed.
    if (changed.empty()) return fail("Nothing to change. Pass at least one of path, defaultBranch, setup, position.");
    return file_proposal(context, "update_repo", proposal, "Change " + changed + " on " + repo + ".");
}

Result<Json> remove_repo(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, RepoArg);
    if (!args) return args.failure();
    const std::string repo = *args->text("repo");
    auto found = find_repo(context, repo);
    if (!found) return found.failure();
    auto repos = project_repos(context);
    if (!repos) return repos.failure();
    // find_repo has already succeeded, so a count of one means this repo is the last.
    if (repos->size() == 1) {
        return fail(repo +
                    " is the only repo on this project, and a project without one has nothing to file work against. "
                    "Add another before dropping it.");
    }
    auto holding = cards_holding(context, repo);
    if (!holding) return holding.failure();
    // Started cards block the removal, and they are named so the agent knows which ones to finish
    // first.
    if (!holding->empty()) {
        return fail(repo + " has worktrees on it — " + joined(*holding) +
                    ". Dropping it from the project would strand them. Take those cards to Done first.");
    }
    Json proposal = Json::object();
    proposal["repo"] = repo;
    return file_proposal(context, "remove_repo", proposal, "Drop " + repo + " from this project.");
}

}  // namespace varnok::mcp
