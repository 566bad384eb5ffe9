/*
 * Builds the tool list for the assistant session, which works across the whole board instead of on
 * one card. Reading, filing cards and comments, and opening a card on screen are described as
 * taking effect directly; updating, reordering, moving, deleting and resetting are described as
 * proposals that the human confirms. Board tools come first and the project tools are added at the
 * end. The two longest entries have functions of their own, which keeps the list itself readable.
 */
#include "mcp/catalogue/role_tools.hpp"
#include "mcp/catalogue/shared_tools.hpp"

namespace varnok::mcp {
namespace {

// Shared by get_task, show_task, delete_task and reset_task. The id is required because this
// session has no card of its own to fall back on, so a change here alters the arguments of all
// four tools.
Json required_id_schema() { return object_schema({{"id", property("string")}}, {"id"}); }

// Only the id is required, so a call sends just the fields it wants to change. The description
// gives the fields different lifetimes: title, body, repos and branch until the first run, the
// base until the card lands, and the ticket at any time. On a card that has run, ticket and base
// must come without the other fields. The startsAfter list replaces the old one: to add C to a
// card that waits for A and B, the call sends A, B and C.
ToolSpec update_task_tool() {
    return {
        "update_task",
        "Change the title, body, repos or branch of a card that has never run. Once an agent has been launched the "
        "body is what it was told, so a later edit would make the card disagree with the session, and a card that "
        "has landed keeps its body as the record of what it was told. The ticket and the base are the exceptions — "
        "one labels the card and the other says where its work lands, and neither was ever passed to the agent. The "
        "ticket can be set at any time. The base can be set until the card lands, after which it is the branch the "
        "work merged into. On a card that has run pass them on their own. Proposes; the human confirms.",
        object_schema(
            {
                {"id", property("string")},
                {"title", property("string")},
                {"body", property("string")},
                {"repos", string_list_property("Which of this project's repos the work touches.")},
                {"branch",
                 property("string",
                          "The editable half of the branch name, e.g. fix-login. Pass the slug only: the app slugifies "
                          "what you send and puts varnok/<card id>- in front of it, because the id is the only thing "
                          "keeping two cards with the same name off one branch.")},
                {"base",
                 property("string",
                          "The branch every repo on this card merges back into, and on a card that has not run, forks "
                          "from. To continue an open PR, set it to the PR's source branch. On a started card it moves "
                          "only where the work lands: the worktree is already cut, so where it forked from stays put "
                          "and the diff is unchanged. The branch is cut from that fork point if git does not have it. "
                          "A repo the card has already merged in keeps the branch it landed on, and the result says "
                          "which. A card whose worktrees are gone keeps its base outright — there is nothing left to "
                          "point anywhere.")},
                {"ticket",
                 property("string",
                          "The ticket this card belongs to, e.g. PROJ-123. On a project that names ticket branches the "
                          "key also points the card at that branch to merge into. Where it forked from does not move — "
                          "the worktree is cut there, and the diff is read from it.")},
                {"startsAfter",
                 string_list_property("Card IDs that must finish first. This card waits in Ready until they merge into "
                                      "its base or reach Done. Send the whole list every time; an empty one clears it. "
                                      "Refused on a card that has run, and refused where the card named already "
                                      "starts after this one.")},
            },
            {"id"}),
    };
}

// The counterpart of update_task for a card that has already run: it takes the card back to its
// unstarted state, where the body can be edited again. The description spells out that uncommitted
// work and unmerged commits are lost, because that is what should keep the model from proposing it
// unasked.
ToolSpec reset_task_tool() {
    return {
        "reset_task",
        "Put a card that has run back the way it was filed, in any column. It runs the same teardown Done runs and "
        "then keeps the card: the session is killed, the worktrees and the branch are forced away, and the event log, "
        "the hook file and the review comments go with them. The card keeps its id, title, body, ticket, repos and "
        "branches, loses everything it earned by running, and lands at the top of Backlog unstarted. This is the way "
        "out of a card no button fixes — a session pointed at the wrong project, an agent in a directory it should "
        "never have seen. It throws away uncommitted work and unmerged commits, so ask for it only when the human has "
        "said to. Refused on a card that never ran. Proposes; the human confirms.",
        required_id_schema(),
    };
}

}  // namespace

ToolList assistant_session_tools() {
    ToolList tools;
    // Despite its name this gives a whole tool entry, not just the arguments, so it goes into the
    // list as it is.
    tools.push_back(list_tasks_schema());
    tools.push_back({
        "get_task",
        "Everything the board knows about one task, including per-repo merge state, the branch each repo forked from "
        "and the branch each repo merges back into. Use it to answer why a card has not moved. It is the board's "
        "record and what is committed on the branch — never a task's working tree, which only the review pane sees.",
        required_id_schema(),
    });
    // The limit to committed work is stated in the text so that the model does not take a missing
    // change for work not done. The schema flag is true here and false in the action session's
    // list, so a change to the shared builder touches both catalogues.
    tools.push_back({
        "get_diff",
        "What one card has changed, per repo — what is committed on its branch, against the branch it forked from. "
        "Read it before you comment: the lines you quote have to be lines that are in it. It stops at the last "
        "commit, which is the whole of what you see of a card. Uncommitted work is the review pane's, and a card in "
        "Review has committed its work. Defaults to every repo the card spans.",
        get_diff_schema(true),
    });
    // Takes no arguments, since a session belongs to one project.
    tools.push_back({
        "get_project",
        "This project's repos — name, path and default branch — and how many sessions run at once. Read it before "
        "writing a task body: naming the file and the function is what saves the review round-trip.",
        object_schema({}),
    });
    // The body text is passed in by this catalogue, so its wording can be changed here without
    // touching the rest of the shared schema.
    tools.push_back({
        "create_task",
        "File a new card in Backlog. Read the repos first and write the body for whoever picks it up cold — the file, "
        "the function, what to change. Filing is free; scheduling is not, so nothing here starts a session.",
        create_task_schema("The opening prompt for whoever picks it up. Say what to change and where. Markdown — it is "
                           "shown drawn on the card's Task tab.",
                           false),
    });
    // No confirmation is asked for, because the comment stays unsent until the human decides to
    // keep it.
    tools.push_back({
        "add_review_comment",
        "File a review comment on a card, anchored to a line of its diff. It lands in the human's review pane beside "
        "the ones they wrote themselves, unsent — they keep the ones they agree with and drop the rest, and nothing "
        "here reaches the card's own agent. Say what to change and why; one comment per thing worth changing. It "
        "files rather than proposing: a comment they can drop is the confirmation, so asking first would put the same "
        "question twice.",
        add_review_comment_schema(true),
    });
    // Changes only what the human sees, which is the reason it needs no confirmation although it
    // is not a plain read.
    tools.push_back({
        "show_task",
        "Open a card in the app, exactly as clicking it does — the diff and the terminal for that card, on the "
        "human's screen. Use it when they ask to see one. It changes what is on screen, not the board, so it runs "
        "free.",
        required_id_schema(),
    });
    tools.push_back(update_task_tool());
    // The position counts from 1 and within the card's own column, so 1 puts a card at the top of
    // its column and not of the board. Changing the column is left to move_task.
    tools.push_back({
        "reorder_task",
        "Move a card up or down within its own column. Board order is the human's priority order, so this is how "
        "\"put the auth work at the top\" is done. Proposes; the human confirms.",
        object_schema({{"id", property("string")}, {"position", property("integer", "1 is the top of the column.")}},
                      {"id", "position"}),
    });
    // Takes a list even for a single card, so moving ten cards is one call and one confirmation.
    // All cards in a call go to the same column; two targets need two calls.
    tools.push_back({
        "move_task",
        "Move one or more cards to a column. Only ever on an instruction — you hold no opinion about where a card "
        "belongs. It takes a list so one sentence costs one confirmation: ten prompts for one instruction is how a "
        "confirmation stops being read. Proposes; the human confirms.",
        object_schema({{"tasks", string_list_property()}, {"column", property("string")}}, {"tasks", "column"}),
    });
    // Limited to Backlog by its description, because a card elsewhere may own a branch, a worktree
    // or a session that would be left behind. A card that has run can go through reset_task first,
    // which puts it back in Backlog.
    tools.push_back({
        "delete_task",
        "Remove a card from Backlog. Anywhere else a card owns a branch, a worktree or a session, and deleting it "
        "would strand them. Proposes; the human confirms.",
        required_id_schema(),
    });
    tools.push_back(reset_task_tool());
    // The entries are moved out of the returned list, so assistant_project_tools has to build a
    // new list on each call; a list kept between calls would be left with emptied entries.
    for (ToolSpec& tool : assistant_project_tools()) tools.push_back(std::move(tool));
    return tools;
}

}  // namespace varnok::mcp
