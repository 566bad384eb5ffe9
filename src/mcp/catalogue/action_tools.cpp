/*
 * Builds the tool list for a session that runs an action against one card, and picks the list that
 * fits a session's role. Each entry holds a tool name, the description the model reads, and the
 * schema of its arguments, in that order. The descriptions carry the working rules for the model,
 * so a change of wording can change how a tool gets used.
 */
#include "mcp/catalogue/role_tools.hpp"
#include "mcp/catalogue/shared_tools.hpp"

namespace varnok::mcp {

ToolList action_session_tools() {
    ToolList tools;
    // The id is left out of the required names because the session already has a card, which the
    // description gives as the default.
    tools.push_back({
        "get_task",
        "The card this action was run against — what it was asked to do, which repos it spans, which column it is in, "
        "and the review comments already on it. Defaults to that card; it is the only one you have business with.",
        object_schema({{"id", property("string")}}),
    });
    // This text promises committed and uncommitted changes alike, while the assistant's get_diff
    // promises only what is committed. The two descriptions are not interchangeable.
    tools.push_back({
        "get_diff",
        "What this card has changed, per repo — everything against the branch it forked from, committed or not, "
        "which is exactly what the human sees in the review pane. Read it before commenting: the lines you quote have "
        "to be lines that are in it. Defaults to every repo the card spans.",
        get_diff_schema(false),
    });
    // The description has the model quote lines that are in the diff, which is why get_diff tells
    // it to read first.
    tools.push_back({
        "add_review_comment",
        "File a review comment on this card, anchored to a line of its diff. It appears in the human's review pane "
        "beside the ones they wrote themselves, unsent — they keep the ones they agree with and drop the rest, and "
        "nothing here reaches the card's own agent. Say what to change and why; one comment per thing worth "
        "changing.",
        add_review_comment_schema(false),
    });
    // Both arguments are required. The name decides whether a call opens another window or
    // replaces one: "dev" sent twice is a restart, while "dev" and "watch" are two windows.
    tools.push_back({
        "run_in_window",
        "Start a shell line that keeps running after this turn ends — a dev server, a watcher, anything that does not "
        "exit. Nothing you start yourself survives: this turn is a child process and its background shells are "
        "killed when it ends, whatever you do with & or nohup. The line runs in this card's own worktree, in a tmux "
        "window on Varnok's tmux server, and nowhere else — it is not a way to run commands somewhere of your "
        "choosing, and there is no output to read back. Starting the same window name again replaces what is in it, "
        "which is how a second run is a restart rather than a second server fighting the first for the port. Varnok "
        "runs it; it is not started yet when this returns.",
        object_schema(
            {
                {"command",
                 property("string", "The shell line, run from the root of this card's worktree — e.g. npm run dev.")},
                {"name", property("string",
                                  "What to call the window. It is the identity: the human reads it on the card and "
                                  "starting it again replaces it. Name it after what runs in it, e.g. dev.")},
            },
            {"command", "name"}),
    });
    // Neither field is required, so a call can carry just one of them. An empty ticket is a real
    // value that clears the key, which makes it different from leaving the ticket out.
    tools.push_back({
        "set_task_fields",
        "Write the ticket key or the base branch onto this card. These two fields and no others: everything else on "
        "the card is either what you were told to do or something git has already cut. Use it when the turn produced "
        "one of them — a ticket you filed, a branch you were asked to land on — so the card carries it and the human "
        "does not have to copy it out of your reply. It writes; nothing is asked. On a card that has already "
        "started, a base moves where the work lands and leaves the fork point alone, so the card keeps the diff it "
        "has. An empty ticket clears the key.",
        object_schema({
            {"ticket", property("string", "The issue key this card is about, e.g. SON-4625. Pass it empty to clear it.")},
            {"base", property("string",
                              "The branch the card lands on, one for every repo it spans. On a started card this is "
                              "the target and not the fork point.")},
        }),
    });
    return tools;
}

ToolList tools_for_role(const McpContext& context) {
    switch (context.role) {
        case Role::task: return task_session_tools();
        case Role::assistant: return assistant_session_tools();
        // Every role other than task and assistant gets the action list, so a role added later
        // lands here unless it has a case of its own.
        default: return action_session_tools();
    }
}

}  // namespace varnok::mcp
