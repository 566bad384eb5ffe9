/*
 * Builds the tool definitions through which the project assistant proposes changes to the
 * project's settings, repos and action buttons. Each definition is plain data, a name, a text for
 * the model and a JSON input schema, so nothing here checks a call or changes a project.
 * assistant_project_tools pushes the six specs in order, taking the two longest from
 * update_project_tool and set_action_tool, and the latter takes its params schema from
 * action_params_property. The property keys matter beyond this code: fill_tool_schemas later looks
 * for top-level keys called repo, repos and column and adds the project's current values to them.
 */
#include "mcp/catalogue/role_tools.hpp"

namespace varnok::mcp {
namespace {

// The schema is built without a required list, so object_schema writes no "required" key and a
// call may carry a single field. That suits a partial edit, but it makes absent and empty two
// different things: {"reviewRuns": ""} says Review runs nothing, while {"name": "Shop"} says
// nothing about Review at all. Keep that distinction in the texts when adding a field, and state
// what an empty value does.
ToolSpec update_project_tool() {
    // The braces fill ToolSpec by position: name, description, inputSchema. The first two are both
    // strings, so swapping them would still compile. Where a field is a list, the text has to say
    // that the whole list is replaced: to add one pattern to an assistantAllow that holds two, the
    // call must pass all three.
    return {
        "update_project",
        "Change what the project is: its name, how a ticket key becomes a branch, the paragraph of house conventions "
        "appended to your own instructions, the one appended to every card agent's, the tools this project's agents "
        "are allowed beyond Varnok's, the action Review runs on arrival, and how many task sessions run at once. Read "
        "get_project first — a field you pass replaces what is there. Proposes; the human confirms.",
        object_schema({
            {"name", property("string", "What the project's tab shows.")},
            {"ticketBranch",
             property("string",
                      "How a ticket key becomes a branch, e.g. feature/{key}. It has to contain {key}. Empty turns "
                      "ticket branches off, and a key on a card is then a label and nothing more.")},
            {"assistantInstructions",
             property("string",
                      "This project's conventions, appended to your instructions under a heading of their own. This "
                      "conversation keeps the copy it started with, so an edit reaches the next one. Empty removes "
                      "them.")},
            {"taskInstructions",
             property("string",
                      "This project's conventions for a card's own agent, appended to Varnok's task protocol under a "
                      "heading of their own. Not yours, and not a card's brief — it reaches every card on the project, "
                      "so put what the repo's CLAUDE.md does not say here. A running session keeps the copy it started "
                      "with, so an edit reaches the next launch. Empty removes them.")},
            {"assistantAllow",
             string_list_property(
                 "Tool patterns this project's agents may call on top of Varnok's, e.g. mcp__jira__*. Not only yours: "
                 "a card's own agent stops asking about them, and a prompt action's headless turn can call them at "
                 "all. Nothing prompts in your session or in a prompt action's, so a tool that is not listed is denied "
                 "when it is called. The list replaces what is there; an empty list gives up every one of them. Varnok "
                 "denies only Edit, Write and NotebookEdit — the filesystem — so an MCP tool that writes to a service "
                 "is not covered by that, and asking for one is asking for what it can do. Propose it when the human "
                 "asked for the tool, not to widen your own reach.")},
            {"reviewRuns",
             property("string",
                      "The name of one of this project's actions, run every time a card arrives in Review — the card's "
                      "own completion signal, and a human dragging one in. Review is the one of the six columns that "
                      "runs anything, because a card lands there finished and the thing to run then is a review. The "
                      "run moves no card, and the card's agent stays up beside it. It has to name an action this "
                      "project has. Empty means Review runs nothing.")},
            {"maxConcurrent",
             property("integer",
                      "How many agents run at once on this machine. Not this project's: every project counts against "
                      "it, so a card in Ready here waits while another board is using the slots. Cards moved to Ready "
                      "past the cap wait there for one.")},
        }),
    };
}

// Describes params as an array of objects, for example [{"name": "Version", "default": "1.0"},
// {"name": "Channel"}]. The second entry is valid because the item schema requires only the name.
// Leaving the default out has a consequence for runs that no human starts, which is why the
// default's own description spells it out.
Json action_params_property() {
    // This required list belongs to the item and not to set_action, so params as a whole stays
    // optional while each entry in it must carry a name. The keys in here are nested under
    // "items", and fill_tool_schemas, which looks at top-level properties, leaves them as they
    // are.
    Json item = object_schema(
        {
            {"name", property("string",
                              "What the text reads it by, and what the form's input says. It starts with a letter or "
                              "an underscore and holds letters, digits and underscores.")},
            {"default", property("string",
                                 "What the form starts with. A param with no default is one a column's arrival cannot "
                                 "fill, so a triggered run stops rather than guessing.")},
        },
        {"name"});
    // The item schema is moved because it is not used again. The text treats the two kinds apart
    // because their values travel differently: a shell parses the line before it expands a
    // variable, so a semicolon inside the value does not start a second command, whereas a
    // prompt's value becomes part of the sentence itself. The placeholder has to stay in the
    // command line for that to hold.
    return array_property(
        std::move(item),
        "command and prompt: values the human types into a form before the button runs. Write $Version or the braced "
        "form where the value goes. A command's reaches the line as a shell variable of that name, so the line keeps "
        "the placeholder and sh expands it and a value holding a semicolon stays a value. A prompt has no shell, so "
        "Varnok puts the value into the sentence before the agent reads it. Refused where the text never reads one. "
        "Leave it out for a button that runs on one click.");
}

// One flat schema serves three kinds of button. Only name and kind can be required, because each
// other field depends on the kind or is optional: listing "command" as required would demand a
// shell line from a merge. The dependency is therefore carried by the descriptions, which open
// with the kind or kinds a field belongs to. showIn and position have no such opening, as they
// apply to merge, command and prompt alike. A new field for one kind needs the same opening, since
// the schema itself does not tell the kinds apart.
ToolSpec set_action_tool() {
    // The label is also the key: a call with an existing name edits that button, and delete_action
    // takes the same name. repos and repo gain an enum of the project's repo names in
    // fill_tool_schemas, as an array and a single string respectively. showIn gets no enum there,
    // because that step looks for a key called column, so its description has to explain both the
    // column ids and the extra value project.
    return {
        "set_action",
        "Make or change a button on cards, on the project, or both. A merge merges the card's branch into a branch "
        "you name; a command runs a shell line in one of the card's worktrees; a prompt sends one headless turn "
        "there. A command or a prompt can ask for values first with params: a command's reach the line as shell "
        "variables, and a prompt's go into the sentence. showIn says where the button is drawn, and the project's own "
        "run of each kind is its own thing: a command runs in the project's own worktree, a merge merges the branch "
        "from names, and a prompt is a message to the project assistant. Setting a label that already exists edits "
        "that button — renaming one means deleting it and making another, because a merge's own worktree is named "
        "after the label. Proposes; the human confirms.",
        object_schema(
            {
                {"name", property("string", "The button's label, and the project's own word for what it does.")},
                {"kind", enum_property({"merge", "command", "prompt"})},
                {"merge", property("string",
                                   "merge only: the branch the card's branch is merged into. It need not exist yet — "
                                   "the first run cuts it.")},
                {"command", property("string",
                                     "command only: the shell line, run in a tmux window of its own so a line that "
                                     "never exits has somewhere to live.")},
                {"prompt", property("string",
                                    "prompt only: the sentence handed to an agent of its own, one headless turn in the "
                                    "card's worktree.")},
                {"repos", string_list_property("merge only: which repos it merges in, and the order they merge. Leave "
                                               "it out for every repo on the project.")},
                {"repo", property("string",
                                  "command only: which repo's worktree the line runs in — the card's on a card, the "
                                  "project's own on the project. Leave it out for the first repo, and a card that does "
                                  "not span the one it names draws no button.")},
                {"params", action_params_property()},
                {"showIn", string_list_property("Where the button is drawn — the ids of the columns whose cards carry "
                                                "it, and project for a button of the project's own that no card is "
                                                "involved in. Leave it out for every column and not the project.")},
                {"from", property("string",
                                  "merge only: the branch the project's own run merges, because the project has no "
                                  "branch of its own the way a card does. Leave it out and the button does nothing on "
                                  "the project.")},
                {"needsWorktree",
                 property("boolean",
                          "prompt only: false makes the prompt about the card rather than about the code, so the turn "
                          "runs in the project's own worktree and the button reaches a card that never started. Leave "
                          "it out for a turn in the card's own worktree.")},
                {"agent", enum_property({"claude", "codex"},
                                        "prompt only: which program takes the turn. Leave it out for Claude Code.")},
                {"model", property("string",
                                   "prompt only: which model the turn runs, in its agent's own words — an alias or a "
                                   "full model id for Claude Code, a slug for Codex. Leave it out for whatever the "
                                   "human's own CLI is set to.")},
                {"position", property("integer", "Where the button sits among the others. 1 is first.")},
            },
            {"name", "kind"}),
    };
}

}  // namespace

// The order of the pushes is the order in which the tools are listed, because fill_tool_schemas
// walks a role's list from front to back and keeps it. The list is built afresh on each call and
// returned by value, so a caller may edit the specs without affecting the next caller.
ToolList assistant_project_tools() {
    ToolList tools;
    tools.push_back(update_project_tool());
    // The keys are path and name rather than repo, so the enum of registered repos is not attached
    // here. With that enum, the schema would admit only names the project already has, and a new
    // repo is not among them. Only path is required, since name has a default.
    tools.push_back({
        "add_repo",
        "Register a git repository on this project, so cards can be filed against it. Pass the directory, not a "
        "branch — the app resolves the repository root and the branch cards fork from. It joins the end of the merge "
        "order, and the read-only copy you grep reaches it after this conversation restarts. Proposes; the human "
        "confirms.",
        object_schema(
            {
                {"path", property("string", "Where the repo is on disk. ~ is expanded.")},
                {"name", property("string", "What cards call it. Defaults to the repository's own directory name.")},
            },
            {"path"}),
    });
    // Only repo is required, and it selects the entry to change; the rest are the changes.
    // {"repo": "api", "position": 1} is a complete call that speaks only of the merge order. Once
    // the project has repos, fill_tool_schemas turns repo into a choice among their names. The
    // texts for path and defaultBranch belong together, because a new path also has the default
    // branch resolved again.
    tools.push_back({
        "update_repo",
        "Repoint a repo that moved on disk, correct the branch its cards fork from, set the line that prepares a "
        "fresh worktree of it, or move it in the merge order. Cards reference repos by name, so repointing leaves "
        "every card intact. A card already created keeps the base it recorded — a new default branch reaches only "
        "the cards made after it. Proposes; the human confirms.",
        object_schema(
            {
                {"repo", property("string", "Which repo, by name.")},
                {"path", property("string", "Where it is now. Its default branch is resolved again from there.")},
                {"defaultBranch", property("string", "Where cards on it fork from.")},
                {"setup",
                 property("string",
                          "The shell line that makes a fresh worktree of this repo buildable — npm install, bundle "
                          "install. It runs once in each worktree before that card's agent starts, and a card whose "
                          "setup fails is not started. Empty means there is nothing to run.")},
                {"position",
                 property("integer", "Its place in the merge order a card takes at creation. 1 merges first.")},
            },
            {"repo"}),
    });
    // The single property is named twice, once as a definition and once as required; without the
    // second, a call naming no repo would still satisfy the schema.
    tools.push_back({
        "remove_repo",
        "Unregister a repo from this project. Refused while a started card has a worktree in it: a worktree is found "
        "by looking its repo up by name, so dropping it would strand them. Proposes; the human confirms.",
        object_schema({{"repo", property("string", "Which repo, by name.")}}, {"repo"}),
    });
    tools.push_back(set_action_tool());
    // Takes the label that set_action was given. No list of existing labels is added to this
    // schema, unlike the repo names, so the assistant has to know the label beforehand. Renaming a
    // button takes this tool and set_action together.
    tools.push_back({
        "delete_action",
        "Remove a button on cards or the project. What it has already run stays recorded on the cards it ran "
        "against. Proposes; the human confirms.",
        object_schema({{"name", property("string", "The button's label.")}}, {"name"}),
    });
    return tools;
}

}  // namespace varnok::mcp
