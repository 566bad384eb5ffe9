/*
 * Files a card agent's two signals, that its work is complete and that it answers a review
 * comment, as events in the session's log. Both refuse a session with no card, build a small
 * event, pass it to file_event and answer with a note once that succeeds. Completing has one more
 * step, which must come before the event: the card's commits are brought out of its worktrees.
 */
#include "host/env/card_git.hpp"
#include "mcp/arguments/read_args.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/values.hpp"
#include "mcp/session/event_log.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/card_tools.hpp"
#include "platform/file_status.hpp"

namespace varnok::mcp {
namespace {

std::string written_note() { return "Written to the log. " + std::string(LOG_PICKUP_NOTE); }

// What the card committed reaches the person's repository before its review is asked for. A card
// the board does not hold has nothing to bring; its signal is filed all the same.
Result<void> bring_card_commits(const McpContext& context) {
    auto card = find_card(context, context.task);
    if (!card) return {};
    for (const std::string& repo : string_list(key_value(*card, "repos"))) {
        const std::string worktree = worktree_dir(context, context.task, repo);
        // A repo with no worktree has nothing to bring and is skipped, while a failed bring ends
        // the loop. Repos already brought by then are not rolled back.
        if (!platform::is_directory(worktree)) continue;
        if (auto brought = env::bring_worktree_commits(worktrees_root(context), worktree); !brought) return brought;
    }
    return {};
}

}  // namespace

Result<Json> complete(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, Empty);
    if (!args) return args.failure();
    if (context.task.empty()) return fail("This is not running against a card, so there is nothing to complete.");
    // Must stay ahead of file_event. A failure here returns before anything is logged, so a
    // complete event is not filed for commits that could not be brought.
    if (auto brought = bring_card_commits(context); !brought) return brought.failure();
    Json event = Json::object();
    event["type"] = "complete";
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();
    Json answer = Json::object();
    answer["signalled"] = "complete";
    answer["note"] = written_note();
    return answer;
}

Result<Json> reply(const McpContext& context, const Json& arguments) {
    auto args = read_args(arguments, ReplyArgs);
    if (!args) return args.failure();
    if (context.task.empty()) {
        return fail("This is not running against a card, so there are no review comments to answer.");
    }
    const std::string comment = value_text(args->value("comment"));
    // Trimmed for this test alone. An id of spaces is refused, but an accepted one is filed
    // exactly as it was given.
    if (trim_white_space(comment).empty()) {
        return fail(
            "A reply is filed under the comment it answers, so it needs that comment's id. The review names one above "
            "each comment.");
    }
    Json event = Json::object();
    event["type"] = "reply";
    event["comment"] = comment;
    event["body"] = value_text(args->value("body"));
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();
    Json answer = Json::object();
    answer["comment"] = comment;
    answer["note"] = written_note() +
                     " It appears under the comment for the human. It does not resolve the comment and it does not "
                     "move the card.";
    return answer;
}

}  // namespace varnok::mcp
