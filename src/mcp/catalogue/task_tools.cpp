/*
 * Defines the tools offered to an agent working on its own card: finishing the task, answering
 * review comments, reading the board and filing new tasks. The texts carry the protocol between
 * them: each review comment gets a reply, and complete then ends the round. list_tasks and the
 * create_task schema come from the shared builders, and the rest are written out here.
 */
#include "mcp/catalogue/role_tools.hpp"
#include "mcp/catalogue/shared_tools.hpp"

namespace varnok::mcp {

ToolList task_session_tools() {
    ToolList tools;
    // There is no argument for a card, as the call concerns the session's own task.
    // object_schema({}) still produces an empty "properties" object, which fill_tool_schemas
    // requires.
    tools.push_back({
        "complete",
        "Signal that this task is finished. It moves the card to Review, and it is the only thing that does apart "
        "from a person dragging it. Call it when the work you were asked to do is done — the ordinary end of a task, "
        "not an exceptional event. Saying you are done in your reply moves nothing, so call it in the same turn. "
        "Commit the work to the card's branch first; do not push and do not merge. A round of review ends the same "
        "way, once every comment has an answer.",
        object_schema({}),
    });
    tools.push_back({
        "reply",
        "Answer one review comment. Reply to every comment you act on, and to every one you decide not to act on — a "
        "comment with no reply looks unanswered, and disagreeing is a legitimate reply. The reply appears under the "
        "comment for the human. It does not resolve the comment, and it moves nothing: the round ends with complete.",
        object_schema(
            {
                {"comment", property("string", "The comment's id, as the review names it above the comment.")},
                {"body", property("string", "What you did, or why you disagree. Newlines are fine.")},
            },
            {"comment", "body"}),
    });
    tools.push_back(list_tasks_schema());
    // id is left out of "required" because the session has a task to default to; required, it
    // would force the agent to name its own card.
    tools.push_back({
        "get_task",
        "Everything the board knows about one task, including per-repo merge state, the branch each repo forked from "
        "and the branch each repo merges back into. Use it to explain why a task has not moved. Defaults to the task "
        "this session is working on.",
        object_schema({{"id", property("string")}}),
    });
    // Takes no id, since the answer depends on what is open in the app. That can be another card,
    // so the result also says whether it is this session's.
    tools.push_back({
        "selected_task",
        "The task the human has open in the app right now — the card they clicked, whose diff and terminal are on "
        "their screen. Use it when they say \"this task\" or \"the one I am looking at\" and could mean a task other "
        "than yours. Returns the same detail as get_task, plus whether it is yours. Only true while the app is "
        "running; a board whose app was quit names the last card that was open.",
        object_schema({}),
    });
    // Passing true adds the start property, so this agent can queue what it files in Ready; the
    // description's last sentence depends on it.
    tools.push_back({
        "create_task",
        "Put a new task on the board. Use it when you are told to file work — a ticket to break down, a bug you hit "
        "that is outside what you were asked to change. It lands in Backlog unless you ask for it to start.",
        create_task_schema("The opening prompt for whoever picks it up. Say what you saw and where.", true),
    });
    return tools;
}

}  // namespace varnok::mcp
