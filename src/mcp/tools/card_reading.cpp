/*
 * Answers questions about the board without filing anything. list_tasks filters a light index of
 * the cards, sorts what matched and expands just the part it will show. get_task and selected_task
 * each settle on one id and pass it to task_summary, which builds the full detail, so both answer
 * in the same shape.
 */
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/board_index.hpp"
#include "mcp/board/card_view.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/catalogue/shared_tools.hpp"
#include "mcp/tools/card_tools.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// The column ids a list_tasks call asks for; empty for every column.
Result<std::vector<std::string>> requested_columns(const Json& column) {
    // Null and an empty array both come out as an empty list, so neither narrows the listing.
    // Anything but a string or an array is refused below.
    if (column.is_null()) return std::vector<std::string>();
    if (column.is_string()) return std::vector<std::string>{column.get<std::string>()};
    if (column.is_array()) return string_list(column);
    return fail("column names the columns to list, so it is a column id or a list of them.");
}

// Stops at the first unknown id, and an empty request passes. Failing here keeps a mistyped column
// from looking like an empty one.
Result<void> check_columns_exist(const std::vector<std::string>& requested, const std::vector<std::string>& board) {
    for (const std::string& id : requested) {
        if (std::find(board.begin(), board.end(), id) == board.end()) {
            return fail("No column called " + id + ". They are: " + joined(board));
        }
    }
    return {};
}

// The card's target branch per repo, falling back to its base; a repo with neither is left out.
Json targets_by_repo(const Json& card, const std::vector<std::string>& repos) {
    Json targets = Json::object();
    for (const std::string& repo : repos) {
        // A repo named twice on the card is looked up once; its entry would be the same.
        if (targets.contains(repo)) continue;
        auto branch = by_repo(card, "targetByRepo", repo);
        if (!branch) branch = by_repo(card, "baseByRepo", repo);
        if (branch) targets[repo] = *branch;
    }
    return targets;
}

}  // namespace

Result<Json> list_tasks(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, ListArgs);
    if (!args) return args.failure();
    const int64_t limit = args->integer("limit").value_or(DEFAULT_LIST_LIMIT);
    // This bound also protects the cast to size_t further down, where a negative limit would turn
    // into a huge number and show everything.
    if (limit < 1) return fail("The limit is how many tasks to answer with, so it is 1 or more.");
    const std::vector<std::string> columns = project_columns(context);
    auto requested = requested_columns(args->value("column"));
    if (!requested) return requested.failure();
    auto known = check_columns_exist(*requested, columns);
    if (!known) return known.failure();
    const std::string query = query_key(args->text("q").value_or(""));
    const bool archived = args->flag("archived").value_or(false);

    // Only the members the filter reads are taken out of every card.
    auto board = query.empty() ? BoardIndex::read(context, {"column", "archivedAt"})
                               : BoardIndex::read(context, {"id", "title", "body", "ticket", "column", "archivedAt"});
    if (!board) return board.failure();
    // Holds positions in the index, not cards, so sorting moves small numbers and board has to
    // stay alive until the answer is built.
    std::vector<size_t> kept;
    for (size_t i = 0; i < board->size(); ++i) {
        if (card_filter(board->summary(i), *requested, query, archived)) kept.push_back(i);
    }
    // The positions start in board order, and a stable sort keeps that order among cards that
    // by_column_order does not tell apart.
    std::stable_sort(kept.begin(), kept.end(), [&](size_t a, size_t b) {
        return by_column_order(board->summary(a), board->summary(b), columns);
    });

    Json answer = Json::object();
    // Counts the matches before the limit cuts them. With 30 matches and a limit of 20, count is
    // 30 and tasks holds 20, which tells the caller there is more.
    answer["count"] = kept.size();
    answer["tasks"] = Json::array();
    const size_t shown = std::min(kept.size(), static_cast<size_t>(limit));
    // The summaries hold just the members read for filtering, so each view is built from the card
    // itself, and for no more cards than are shown.
    for (size_t i = 0; i < shown; ++i) answer["tasks"].push_back(card_view(board->card(kept[i])));
    return answer;
}

Result<Json> task_summary(const McpContext& context, std::string_view id) {
    auto found = find_card(context, id);
    if (!found) return found.failure();
    const Json& card = *found;
    const Json merge_states = object_field(card, "mergeStateByRepo");
    const std::vector<std::string> repos = string_list(key_value(card, "repos"));

    Json detail = card_view(card);
    detail["body"] = key_text(card, "body");
    detail["baseByRepo"] = object_field(card, "baseByRepo");
    detail["targetByRepo"] = targets_by_repo(card, repos);
    detail["mergeStateByRepo"] = merge_states;
    // Each repo on the card goes into exactly one of these lists. One with no recorded state, or a
    // state other than "merged", goes to notLanded.
    Json landed = Json::array(), not_landed = Json::array();
    for (const std::string& repo : repos) {
        const Json& state = key_value(merge_states, repo);
        const bool merged = state.is_string() && state.get_ref<const std::string&>() == "merged";
        (merged ? landed : not_landed).push_back(repo);
    }
    detail["landed"] = std::move(landed);
    detail["notLanded"] = std::move(not_landed);
    detail["mergeBlocked"] = stored_or(card, "mergeBlocked", nullptr);
    detail["reachedReviewBy"] = stored_or(card, "reachedReviewBy", nullptr);
    const Json& draft = key_value(card, "draft");
    // The card keeps its comments under draft. Anything but an array becomes an empty one, so a
    // caller can loop over comments without testing it.
    detail["comments"] = draft.is_array() ? draft : Json::array();
    return detail;
}

Result<Json> get_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, IdArg);
    if (!args) return args.failure();
    std::string id = args->text("id").value_or("");
    // A missing id and an empty one both mean the session's own card.
    if (id.empty()) id = context.task;
    return task_summary(context, id);
}

Result<Json> selected_task(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, Empty);
    if (!args) return args.failure();
    auto board = read_board(context);
    if (!board) return board.failure();
    const std::string selected = key_text(*board, "selected");
    // No card chosen is an ordinary state of the board, so it is answered with a null and a note,
    // not a failure.
    if (selected.empty()) {
        Json answer = Json::object();
        answer["selected"] = nullptr;
        answer["note"] = "The human has the board open with no card chosen.";
        return answer;
    }
    // A chosen id that find_card cannot resolve fails here. On success, yours is added to tell the
    // agent whether the chosen card is its own.
    auto detail = task_summary(context, selected);
    if (!detail) return detail.failure();
    (*detail)["yours"] = selected == context.task;
    return detail;
}

}  // namespace varnok::mcp
