/*
 * Files new cards and asks for a card to be selected, both by way of the session's log.
 * create_task gathers one event and files it only after the repos, the base and the cards to wait
 * for have passed their checks. show_task accepts a card that is on the board or has been filed
 * but is not there yet, which is what lets it follow create_task at once.
 */
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/git/branch_name.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/tools/card_tools.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// Starting a card takes an agent slot and is the human's decision: the assistant
// files cards, and a start goes through move_task, which the human confirms.
constexpr std::string_view assistant_start_refusal =
    "The assistant files cards to Backlog only, so create_task takes no start. File the card without it, then "
    "propose moving it to Ready with move_task; the human confirms the start.";

std::string filing_note() {
    return "Filed to the log. " + std::string(LOG_PICKUP_NOTE) +
           " show_task on this id works straight away — it writes to the same log, and the app files the card first.";
}

// An empty request passes; create_task then falls back to all the project's repos.
Result<void> check_repos_exist(const std::vector<std::string>& requested, const std::vector<std::string>& project) {
    std::vector<std::string> unknown;
    for (const std::string& name : requested) {
        if (std::find(project.begin(), project.end(), name) == project.end()) unknown.push_back(name);
    }
    if (unknown.empty()) return {};
    return fail("This project has no repo called " + joined(unknown) + ". It has: " + joined(project));
}

bool on_board(const std::vector<std::string>& ids, std::string_view id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// Succeeds when all the ids are on the board, which an empty list is as long as the board can be
// read. Otherwise the missing ones are gathered into one refusal, worded for one card or for
// several.
Result<void> find_cards(const McpContext& context, const std::vector<std::string>& ids) {
    auto on_board_ids = board_card_ids(context);
    if (!on_board_ids) return on_board_ids.failure();
    std::vector<std::string> missing;
    for (const std::string& id : ids) {
        if (!on_board(*on_board_ids, id)) missing.push_back(id);
    }
    if (missing.empty()) return {};
    if (missing.size() == 1) return fail("No card with ID " + missing[0] + " exists on this board.");
    return fail("No cards with IDs " + joined(missing) + " exist on this board.");
}

Result<Json> create_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, CreateArgs);
    if (!args) return args.failure();
    const bool start = args->flag("start").value_or(false);
    // Refused before the project or the board is read, since no other argument could make it
    // acceptable.
    if (start && context.role == Role::assistant) return fail(std::string(assistant_start_refusal));
    auto project_names = repo_names(context);
    if (!project_names) return project_names.failure();
    const std::vector<std::string> requested = args->texts("repos").value_or(std::vector<std::string>());
    auto known = check_repos_exist(requested, *project_names);
    if (!known) return known.failure();

    // The id is chosen here and not by the app, so the caller can use it in show_task before the
    // app has read the log.
    const std::string id = new_id();
    Json event = Json::object();
    event["type"] = "create";
    event["id"] = id;
    event["title"] = *args->text("title");
    event["body"] = *args->text("body");
    // Without repos the card spans the whole project, and the event lists them by name instead of
    // leaving the choice open.
    event["repos"] = string_list_value(requested.empty() ? *project_names : requested);
    event["start"] = start;
    const std::string ticket = args->text("ticket").value_or("");
    // An empty ticket counts as none and leaves no key; an empty base is treated the same way
    // below.
    if (!ticket.empty()) event["ticket"] = ticket;
    const std::string base = args->text("base").value_or("");
    if (!base.empty()) {
        auto checked = check_base(base);
        // Returning this late is harmless to the log, because the event is still only a local
        // object.
        if (!checked) return checked.failure();
        event["base"] = base;
    }
    const std::vector<std::string> starts_after = args->texts("startsAfter").value_or(std::vector<std::string>());
    if (!starts_after.empty()) {
        // Checks the board alone, so a card that has been filed but is not on the board yet cannot
        // be waited for.
        auto found = find_cards(context, starts_after);
        if (!found) return found.failure();
        event["startsAfter"] = string_list_value(starts_after);
    }
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();

    Json answer = Json::object();
    answer["id"] = id;
    // Derived from the start flag, not read back from the board: it is where the card was asked to
    // go.
    answer["column"] = start ? "ready" : "backlog";
    answer["note"] = filing_note();
    return answer;
}

Result<Json> show_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, RequiredId);
    if (!args) return args.failure();
    const std::string id = *args->text("id");
    auto ids = board_card_ids(context);
    if (!ids) return ids.failure();
    // A card missing from the board may still be waiting in the log, so that is looked at before
    // refusing. A failed lookup and a lookup that finds nothing are told apart: the first passes
    // its own error on.
    if (!on_board(*ids, id)) {
        auto filed = find_filed_card(context, id);
        if (!filed) return filed.failure();
        if (!*filed) return fail("No card with ID " + id + " exists on this board.");
    }
    Json event = Json::object();
    event["type"] = "show";
    event["id"] = id;
    auto shown = file_event(context, event);
    if (!shown) return shown.failure();
    Json answer = Json::object();
    answer["asked"] = id;
    answer["note"] = "Selecting it is asked for. " + std::string(LOG_PICKUP_NOTE);
    return answer;
}

}  // namespace varnok::mcp
