/*
 * Checks requests to add, change or remove a project's buttons and files them as proposals.
 * set_action builds the button step by step through action_of: the kind first, then its text, then
 * the options that kind allows. An option given to the wrong kind is refused, not dropped, and the
 * first failure ends the call before anything is filed. Both tools look the label up among the
 * project's present actions, set_action to tell a change from an addition, delete_action to be
 * sure there is something to remove.
 */
#include "host/env/name_checks.hpp"
#include "mcp/arguments/read_args.hpp"
#include "mcp/git/branch_name.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/text/name_length.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/action_params.hpp"
#include "mcp/tools/proposal_tools.hpp"

#include <array>

namespace varnok::mcp {
namespace {

struct Kind {
    std::string_view name;  // also the key of its own text
    std::string_view what;  // what that text is, for the refusal
};

// A new kind needs more than a row here: find_kind's refusal spells the names out, and the option
// checks below compare against them literally.
constexpr std::array<Kind, 3> kinds = {{
    {"merge", "the branch it merges into"},
    {"command", "the line it runs"},
    {"prompt", "the prompt it sends"},
}};

std::string joined_with_or(const std::vector<std::string>& texts) {
    std::string result;
    for (size_t i = 0; i < texts.size(); ++i) result += (i > 0 ? " or " : "") + texts[i];
    return result;
}

// The pointer leads into the constant table above, so it stays valid and nobody has to free it.
Result<const Kind*> find_kind(const std::string& name) {
    for (const Kind& kind : kinds) {
        if (kind.name == name) return &kind;
    }
    return fail("No kind called " + name + ". They are: merge, command, prompt.");
}

// Gathers all the unknown names before refusing, so that one answer covers the whole list.
Result<void> check_known_repos(const McpContext& context, const std::vector<std::string>& given) {
    auto names = repo_names(context);
    if (!names) return names.failure();
    std::vector<std::string> unknown;
    for (const std::string& repo : given) {
        if (!contains(*names, repo)) unknown.push_back(repo);
    }
    if (unknown.empty()) return {};
    return fail("This project has no repo called " + joined(unknown) + ". It has: " + joined(*names));
}

// The kind's own text, and none of the other kinds' texts.
Result<std::string> own_text(const Args& args, const Kind& kind) {
    // Texts of other kinds are looked for first. A merge that also carries a command is told that
    // it has no command to it, even when its own text is missing as well.
    std::vector<std::string> foreign;
    for (const Kind& other : kinds) {
        if (other.name != kind.name && args.has(other.name)) foreign.emplace_back(other.name);
    }
    const std::string name(kind.name);
    if (!foreign.empty()) return fail("A " + name + " action has no " + joined_with_or(foreign) + " to it.");
    // A missing text and one of nothing but white space end up the same, both empty and refused.
    // What is kept is the trimmed text.
    const std::string text(trim_white_space(args.text(kind.name).value_or("")));
    if (text.empty()) return fail("A " + name + " action needs " + std::string(kind.what) + ".");
    // A merge's target reaches git when the button runs.
    if (kind.name == "merge") {
        if (auto checked = check_branch("A merge target", text); !checked) return checked.failure();
    }
    return text;
}

// Writes "repos" for a merge or "repo" for a command, after checking the names against the
// project. When neither is given the action gets neither key, which for a merge means all repos.
Result<void> add_repos(const McpContext& context, const Args& args, const std::string& kind, Json& action) {
    if (const auto repos = args.texts("repos")) {
        if (kind != "merge") {
            return fail("Only a merge runs in more than one repo. A " + kind +
                        " runs in one worktree, so leave repos out of it" +
                        (kind == "command" ? ". Name it with repo." : "."));
        }
        // An empty list is refused because leaving the key out already means all repos, and the
        // two must not be confused.
        if (repos->empty()) return fail("A merge with no repos merges nothing. Leave repos out for all of them.");
        auto known = check_known_repos(context, *repos);
        if (!known) return known;
        action["repos"] = string_list_value(*repos);
    }
    if (const auto repo = args.text("repo")) {
        if (kind != "command") {
            return fail("Only a command names one repo to run in. A " + kind + " has none, so leave repo out of it" +
                        (kind == "merge" ? ". Name them with repos." : "."));
        }
        auto known = check_known_repos(context, {*repo});
        if (!known) return known;
        action["repo"] = *repo;
    }
    return {};
}

// Checks the params against the text they are meant for, so it needs the final trimmed text from
// own_text. Names must be valid shell variables, must not repeat and must be read somewhere in the
// text.
Result<void> add_params(const Args& args, const std::string& kind, const std::string& text, Json& action) {
    if (!args.has("params")) return {};
    if (kind == "merge") return fail("A merge has no text to read a parameter out of, so leave params out of it.");
    Json params = Json::array();
    std::vector<std::string> names;
    for (const Json& element : args.value("params")) {
        if (!element.is_object()) return fail("Each param is an object with a name, and optionally a default.");
        const std::string name(trim_white_space(value_text(key_value(element, "name"))));
        if (!env::check_env_name(name)) {
            return fail("“" + name +
                        "” cannot be a shell variable. A param's name starts with a letter or an underscore and holds "
                        "letters, digits and underscores.");
        }
        if (contains(names, name)) return fail(name + " is named twice. Two params under one name are one variable.");
        // A param TAG for the line "make $TAGS" is refused here, since the shell would read a
        // different variable.
        if (!reads_param(text, name)) {
            return fail("The " + kind + " never reads " + name + ". Write ${" + name + "} where the value goes.");
        }
        names.push_back(name);
        Json param = Json::object();
        param["name"] = name;
        // A default that is missing or null leaves the key out; another value is copied with its
        // JSON type unchanged.
        if (!key_value(element, "default").is_null()) param["default"] = key_value(element, "default");
        params.push_back(std::move(param));
    }
    // An empty list of params leaves no key behind, the same as not passing one.
    if (!params.empty()) action["params"] = std::move(params);
    return {};
}

// Handles "from", which belongs to merges, and the three keys that belong to prompts. The source
// branch passes the same check as the merge target.
Result<void> add_kind_options(const Args& args, const std::string& kind, Json& action) {
    if (const auto from = args.text("from")) {
        if (kind != "merge") {
            return fail("Only a merge merges a branch. A " + kind + " has none to name, so leave from out of it.");
        }
        if (auto checked = check_branch("A merge source", *from); !checked) return checked.failure();
        action["from"] = *from;
    }
    for (const char* key : {"needsWorktree", "agent", "model"}) {
        if (!args.has(key)) continue;
        if (kind != "prompt") {
            return fail("Only a prompt takes a turn. A " + kind + " runs without an agent, so leave " + key +
                        " out of it.");
        }
        action[key] = args.value(key);
    }
    // Comes after the loop, so an agent given to a merge or a command is refused for its kind and
    // not for its name. The action already holds the value by now, but a failure makes action_of
    // discard the whole object.
    if (const auto agent = args.text("agent"); agent && *agent != "claude" && *agent != "codex") {
        return fail("No agent called " + *agent + ". They are: claude, codex.");
    }
    return {};
}

// A button can be shown in one of the board's columns or under the extra place "project". Without
// showIn the key is left out and nothing is checked.
Result<void> add_show_in(const McpContext& context, const Args& args, Json& action) {
    const auto show_in = args.texts("showIn");
    if (!show_in) return {};
    std::vector<std::string> places = project_columns(context);
    places.push_back("project");
    std::vector<std::string> unknown;
    for (const std::string& place : *show_in) {
        if (!contains(places, place)) unknown.push_back(place);
    }
    if (!unknown.empty()) {
        return fail("This board has nowhere called " + joined(unknown) + ". It has: " + joined(places) + ".");
    }
    action["showIn"] = string_list_value(*show_in);
    return {};
}

Result<Json> action_of(const McpContext& context, const Args& args, const std::string& label) {
    auto kind = find_kind(*args.text("kind"));
    if (!kind) return kind.failure();
    auto text = own_text(args, **kind);
    if (!text) return text.failure();
    const std::string kind_name((*kind)->name);
    Json action = Json::object();
    action["kind"] = kind_name;
    action["name"] = label;
    // The kind doubles as the key of its text, so a command labelled Build gives
    // {"kind":"command","name":"Build","command":"make"}.
    action[kind_name] = *text;
    // Each step adds its keys to the same object and runs only if the one before succeeded, so the
    // caller gets the first refusal.
    auto built = add_repos(context, args, kind_name, action);
    if (built) built = add_params(args, kind_name, *text, action);
    if (built) built = add_kind_options(args, kind_name, action);
    if (built) built = add_show_in(context, args, action);
    if (!built) return built.failure();
    return action;
}

std::string others_refusal(const Json& others) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : others.items()) keys.push_back(key);
    return "An action has no " + joined_with_or(keys) + " to it.";
}

}  // namespace

Result<Json> set_action(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, ActionArgs);
    if (!args) return args.failure();
    // Arguments that fit no known key are named in a refusal, so a misspelt option does not vanish
    // silently.
    if (!args->others().empty()) return fail(others_refusal(args->others()));
    // The trimmed label is used from here on, for the length check, the lookup and the proposal
    // alike.
    const std::string label(trim_white_space(*args->text("name")));
    if (label.empty()) return fail("An action needs a label. It is the button.");
    auto short_enough = check_name_length("A button's label", label);
    if (!short_enough) return short_enough.failure();
    auto action = action_of(context, *args, label);
    if (!action) return action.failure();

    auto labels = project_actions(context);
    if (!labels) return labels.failure();
    const int64_t count = static_cast<int64_t>(labels->size());
    const bool known = contains(*labels, label);
    Json proposal = Json::object();
    proposal["action"] = std::move(*action);
    if (const auto position = args->integer("position")) {
        // Positions count from 1. With three actions on the project, a new label may take 1 to 4,
        // the last meaning the end, while an existing one only moves among 1 to 3.
        const int64_t highest = known ? count : count + 1;
        if (*position < 1 || *position > highest) {
            return fail("This project has " + std::to_string(count) + " action" + (count == 1 ? "" : "s") +
                        ", so position must be 1 to " + std::to_string(highest) + ".");
        }
        proposal["position"] = *position;
    }
    const std::string asked = (known ? "Change" : "Add") + std::string(" the ") + label + " button.";
    return file_proposal(context, "set_action", proposal, asked);
}

Result<Json> delete_action(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, NameArg);
    if (!args) return args.failure();
    const std::string name = *args->text("name");
    auto labels = project_actions(context);
    if (!labels) return labels.failure();
    // The name is compared exactly as given, without trimming.
    if (!contains(*labels, name)) {
        const std::string has = labels->empty() ? "It has none." : "It has: " + joined(*labels) + ".";
        return fail("This project has no action called " + name + ". " + has);
    }
    Json proposal = Json::object();
    proposal["name"] = name;
    return file_proposal(context, "delete_action", proposal, "Remove the " + name + " button.");
}

}  // namespace varnok::mcp
