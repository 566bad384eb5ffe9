/*
 * Turns an agent's request to move, edit, reorder, delete or reset a card into a proposal, and
 * hands it to file_proposal with a one-sentence summary for the reader. Each entry point runs the
 * same way: read_args checks the arguments, find_card loads the card, the card's state decides
 * whether the request may stand, and a small JSON object is built from what passed. The first
 * failure is returned as text and nothing is filed. update_task has the longest path: its edit
 * goes through the helpers above it, and the receipt may be amended after filing.
 */
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/board_index.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/git/branch_name.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/tools/card_tools.hpp"
#include "mcp/tools/proposal_tools.hpp"
#include "mcp/tools/starts_after.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// The two endings mirror check_run_card_edit: a landed card may still take a ticket, while one
// that ran and has not landed may take a ticket or a base. If those rules change, this text has to
// change with them.
std::string session_refusal(const Json& card) {
    return key_text(card, "title") +
           " has already had a session. The body was passed to the agent on the command line at launch, so editing "
           "the card now would change what the board says without changing what the agent was told. " +
           (ran_and_cleared(card)
                ? "It has landed, and its body is the record of what it was told. Its ticket can still be set — pass it "
                  "on its own."
                : "Send it a message instead. Its ticket and its base can still be set — pass them on their own.");
}

// The rules for a card that has run, and for a base, in the order they are told.
Result<void> check_run_card_edit(const Args& args, const Json& card) {
    const bool ran = has_run(card);
    // One frozen field refuses the whole call. A ticket sent together with a title on a card that
    // has run files nothing, which is why the refusal says to pass the ticket on its own.
    if (ran && (args.has("title") || args.has("body") || args.has("repos") || args.has("branch"))) {
        return fail(session_refusal(card));
    }
    if (ran && args.has("startsAfter")) {
        return fail(key_text(card, "title") + " has already started. Starts after cannot be changed.");
    }
    if (const auto base = args.text("base")) {
        // The base is checked on cards that have never run as well, and before the landed test, so
        // a bad branch name is what a landed card's caller hears about first.
        auto checked = check_base(*base);
        if (!checked) return checked;
        if (ran_and_cleared(card)) {
            return fail(key_text(card, "title") +
                        " has landed. Its base is the branch its work merged into, so moving it now would say the work "
                        "went somewhere it did not. Its ticket can still be set.");
        }
    }
    // A branch needs no check: the app makes a branch name of whatever text it is sent.
    return {};
}

// Refuses an edit that would leave two cards waiting on each other. If B already starts after A,
// asking that A start after B finds B among the cards waiting on A and fails with B's title. An
// empty list passes.
Result<void> check_starts_after(const McpContext& context, const std::string& id,
                                const std::vector<std::string>& starts_after) {
    if (contains(starts_after, id)) return fail("A card cannot start after itself.");
    auto found = find_cards(context, starts_after);
    if (!found) return found;
    auto waiting = cards_starting_after(context, id);
    if (!waiting) return waiting.failure();
    for (const std::string& other : starts_after) {
        if (!waiting->contains(other)) continue;
        // Loaded for its title alone, so the refusal can name the card as the board shows it.
        auto card = find_card(context, other);
        if (!card) return card.failure();
        return fail(key_text(*card, "title") + " already starts after this card.");
    }
    return {};
}

// Gathers the unknown names before failing, so one answer lists them all beside the names that
// would work. With repos api and web, asking for api, wbe and ui reports wbe and ui together.
Result<void> check_repos(const McpContext& context, const std::vector<std::string>& repos) {
    auto names = repo_names(context);
    if (!names) return names.failure();
    std::vector<std::string> unknown;
    for (const std::string& repo : repos) {
        if (!contains(*names, repo)) unknown.push_back(repo);
    }
    if (unknown.empty()) return {};
    return fail("This project has no repo called " + joined(unknown) + ". It has: " + joined(*names));
}

std::string update_summary(const Json& fields, const Json& card) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : fields.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    // Renaming comes after the sort, so the phrase keeps the place of its key: base, startsAfter
    // and ticket read as base, what it starts after, ticket.
    for (std::string& key : keys) {
        if (key == "startsAfter") key = "what it starts after";
    }
    return "Edit " + joined(keys) + " on " + key_text(card, "title") + ".";
}

// The card's merged repos whose landing branch is not the new base.
std::vector<std::string> merged_elsewhere(const Json& card, const std::string& base) {
    std::vector<std::string> repos;
    const Json merge_states = object_field(card, "mergeStateByRepo");
    for (const std::string& repo : string_list(key_value(card, "repos"))) {
        const Json& state = key_value(merge_states, repo);
        // A repo with a missing or non-text state counts as not merged. The type test has to come
        // first, because get_ref throws on a value of another type.
        if (!state.is_string() || state.get_ref<const std::string&>() != "merged") continue;
        // The target is preferred and the base is the fallback. With neither recorded, landing is
        // empty, which compares unequal to any text, so the merged repo is still reported. For
        // example, api merged into main and web not merged, with a new base of develop, gives api
        // alone.
        auto landing = by_repo(card, "targetByRepo", repo);
        if (!landing) landing = by_repo(card, "baseByRepo", repo);
        if (landing != base) repos.push_back(repo);
    }
    return repos;
}

}  // namespace

Result<Json> move_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, MoveArgs);
    if (!args) return args.failure();
    // Dereferenced without a test, so MoveArgs has to make column required; the same holds for
    // tasks below.
    const std::string column = *args->text("column");
    const std::vector<std::string> columns = project_columns(context);
    if (!contains(columns, column)) return fail("No column called " + column + ". They are: " + joined(columns));
    std::vector<Json> moving;
    const std::vector<std::string> ids = *args->texts("tasks");
    // An id that cannot be found ends the call, so a move is filed for the whole list or not at
    // all. Cards already in the column are dropped: moving A from backlog and B from ready to
    // ready proposes A alone.
    for (const std::string& id : ids) {
        auto card = find_card(context, id);
        if (!card) return card.failure();
        if (key_text(*card, "column") != column) moving.push_back(std::move(*card));
    }
    if (moving.empty()) return fail("Already in " + column + ".");
    Json proposal = Json::object();
    proposal["tasks"] = string_list_value(field_strings(moving, "id"));
    proposal["column"] = column;
    return file_proposal(context, "move_task", proposal,
                         "Move " + joined(field_strings(moving, "title")) + " to " + column + ".");
}

// The order matters: the rules for the card's state come first, then the fields are collected,
// then the proposal is filed, and the receipt is touched last. Filing earlier would leave a
// proposal behind for an edit that a later check refuses.
Result<Json> update_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, UpdateArgs);
    if (!args) return args.failure();
    const std::string id = *args->text("id");
    auto card = find_card(context, id);
    if (!card) return card.failure();
    auto allowed = check_run_card_edit(*args, *card);
    if (!allowed) return allowed.failure();
    if (const auto starts_after = args->texts("startsAfter")) {
        auto acyclic = check_starts_after(context, id, *starts_after);
        if (!acyclic) return acyclic.failure();
    }
    Json fields = Json::object();
    // Tests whether a key was passed, not whether its text is empty, so an empty string is filed
    // as a value while an absent key stays out of the proposal.
    for (const char* key : {"title", "body", "branch", "base", "ticket"}) {
        if (const auto value = args->text(key)) fields[key] = *value;
    }
    if (const auto repos = args->texts("repos")) {
        auto known = check_repos(context, *repos);
        if (!known) return known.failure();
        fields["repos"] = string_list_value(*repos);
    }
    if (const auto starts_after = args->texts("startsAfter")) fields["startsAfter"] = string_list_value(*starts_after);
    if (fields.empty()) {
        return fail("Nothing to change. Pass at least one of title, body, repos, branch, base, ticket, startsAfter.");
    }

    Json proposal = Json::object();
    proposal["id"] = id;
    proposal["fields"] = fields;
    // The card is the copy read before the edit, so the summary uses the title the board shows
    // now. Renaming Old to New reads "Edit title on Old."
    auto receipt = file_proposal(context, "update_task", proposal, update_summary(fields, *card));
    if (!receipt) return receipt;
    const auto base = args->text("base");
    // A landed card was refused a base earlier, so what gets past this line is a card that ran and
    // has not fully landed. Some of its repos may have merged already, and the receipt then names
    // those the new base will not reach.
    if (!base || !has_run(*card)) return receipt;
    const std::vector<std::string> landed = merged_elsewhere(*card, *base);
    if (landed.empty()) return receipt;
    (*receipt)["note"] = *base + " does not reach " + joined(landed) +
                         ": the card has merged there, and repointing would say it landed somewhere else. Every other "
                         "repo on it moves. " +
                         (*receipt)["note"].get<std::string>();
    (*receipt)["landed"] = string_list_value(landed);
    return receipt;
}

Result<Json> reorder_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, ReorderArgs);
    if (!args) return args.failure();
    const std::string id = *args->text("id");
    auto card = find_card(context, id);
    if (!card) return card.failure();
    const std::string column = key_text(*card, "column");
    auto board = BoardIndex::read(context, {"column"});
    if (!board) return board.failure();
    int64_t count = 0;
    // The card being moved is in this count, so positions start at 1 and end at the column's
    // present size: a column of four takes 1 to 4, and 5 is refused.
    for (size_t i = 0; i < board->size(); ++i) count += key_text(board->summary(i), "column") == column ? 1 : 0;
    const int64_t position = *args->integer("position");
    if (position < 1 || position > count) {
        const std::string n = std::to_string(count);
        return fail(column + " has " + n + " tasks, so position must be 1 to " + n + ".");
    }
    Json proposal = Json::object();
    proposal["id"] = id;
    proposal["position"] = position;
    return file_proposal(context, "reorder_task", proposal,
                         "Put " + key_text(*card, "title") + " at position " + std::to_string(position) + " of " +
                             column + ".");
}

Result<Json> delete_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, RequiredId);
    if (!args) return args.failure();
    const std::string id = *args->text("id");
    auto card = find_card(context, id);
    if (!card) return card.failure();
    const std::string title = key_text(*card, "title");
    const std::string column = key_text(*card, "column");
    // Tests the column and not whether the card has run; leaving the backlog is enough to refuse.
    if (column != "backlog") {
        return fail(title + " is in " + column +
                    ", where a card owns a branch, a worktree or a session. Only a Backlog card can be deleted.");
    }
    Json proposal = Json::object();
    proposal["id"] = id;
    return file_proposal(context, "delete_task", proposal, "Delete " + title + " from Backlog.");
}

Result<Json> reset_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, RequiredId);
    if (!args) return args.failure();
    const std::string id = *args->text("id");
    auto card = find_card(context, id);
    if (!card) return card.failure();
    const std::string title = key_text(*card, "title");
    // Looks at whether the card ran, whatever column it is in. A card that never ran is pointed to
    // update_task, since its text is all there is to change.
    if (!has_run(*card)) {
        return fail(title +
                    " never ran, so there is nothing to reset. It has no session and no worktree, and nothing has cut "
                    "its branch — only its text, which update_task edits.");
    }
    Json proposal = Json::object();
    proposal["id"] = id;
    return file_proposal(context, "reset_task", proposal, "Reset " + title + " to unstarted, at the top of Backlog.");
}

}  // namespace varnok::mcp
