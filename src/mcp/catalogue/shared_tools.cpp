/*
 * Builds the schemas that several roles share, so their wording stays the same wherever they are
 * offered. list_tasks_schema returns a whole ToolSpec, while the other functions return only the
 * input schema and leave name and description to the caller. The boolean parameters add a property
 * for one kind of session and omit it entirely for another, so a model is not shown an argument
 * its session does not take.
 */
#include "mcp/catalogue/shared_tools.hpp"

#include <string>

namespace varnok::mcp {

// No filter is required, so an empty call is valid and lists from the top of the board. column is
// an array of strings, and fill_tool_schemas later puts the column ids under its items.
ToolSpec list_tasks_schema() {
    // Converted once and used in both the tool's description and the limit property. With the
    // constant at 50 they read "at most 50 tasks" and "Defaults to 50", and changing the constant
    // changes both.
    const std::string limit = std::to_string(DEFAULT_LIST_LIMIT);
    return {
        "list_tasks",
        "List tasks on the board, in board order — Backlog first and Done last, and inside a column the order the "
        "human put them in, so the top of a column is the most important thing in it. Filter to some columns, or to "
        "a search, or both. Archived cards are left out unless you ask for them: the human took those out of Done, "
        "and every task carries archivedAt, which says when. It answers with at most " +
            limit +
            " tasks; count is what the filters matched, so a count above that is an answer that stopped short. A "
            "whole board does not fit in a turn, so narrow it with column or q rather than raising the limit.",
        object_schema({
            {"column",
             string_list_property("The columns to list, in any order. Leave it out for all of them. Name the ones you "
                                  "want — there is no way to ask for every column but one, and Done is usually the "
                                  "one you mean.")},
            {"q",
             property("string",
                      "Case-insensitive substring, matched against each task's title, body, ticket and id. Use it to "
                      "find out whether something is already filed rather than reading the whole board.")},
            {"limit", property("integer", "How many tasks to answer with, at most. Defaults to " + limit +
                                              ", taken from the top in board order.")},
            {"archived",
             property("boolean",
                      "Include the cards the human archived out of Done. Off by default, because an archived card is "
                      "one they decided they were finished reading. Turn it on to search the whole history of the "
                      "board.")},
        }),
    };
}

// repo is optional in both forms. Without an id the schema has no "required" key; with one,
// "required" is ["id"], because that session has no card of its own to fall back on.
Json get_diff_schema(bool with_id) {
    Json repo = property("string", "Which repo, by name. Defaults to all of the card's.");
    if (!with_id) return object_schema({{"repo", repo}});
    return object_schema({{"repo", repo}, {"id", property("string", "The card, by id.")}}, {"id"});
}

// All five base fields are required, including both context and line: the quoted text identifies
// the place, and the number separates identical quotes or places the comment when the quote
// matches nothing.
Json add_review_comment_schema(bool with_id) {
    Json schema = object_schema(
        {
            {"repo", property("string",
                              "Which of the card's repos the file is in. One review spans them all, so a bare path "
                              "would be ambiguous.")},
            {"file", property("string", "The file, as the diff names it — relative to the repo, e.g. src/review.ts.")},
            {"context",
             property("string",
                      "The source line the comment is about, quoted exactly as it appears in the diff but without the "
                      "leading + or -. This is what identifies the comment: line numbers drift as the file is edited "
                      "and this does not. Copy it rather than retyping it — a quote that is off by a word matches "
                      "nothing.")},
            {"line",
             property("integer",
                      "The number the diff shows for that line — the new-file number, or the old-file number for a - "
                      "line. It does not identify the comment; it is what tells two identical lines apart, so a "
                      "comment on the third identical closing brace in a file lands on that one. Worth passing even "
                      "when you had to count it down from the @@ header: if the quote matches nothing, this is what "
                      "still places the comment.")},
            {"body", property("string", "What should change here, and why.")},
        },
        {"repo", "file", "context", "line", "body"});
    if (with_id) {
        schema["properties"]["id"] = property("string", "The card, by id.");
        // Puts id first, giving ["id", "repo", "file", "context", "line", "body"]. The insertion
        // relies on "required" already being an array, which holds because the base list is not
        // empty; object_schema leaves the key out otherwise.
        schema["required"].insert(schema["required"].begin(), "id");
    }
    return schema;
}

// The caller supplies the body's description because the reader of that text differs by role. Only
// title and body are required; the descriptions of repos and base state what leaving them out
// means, so keep those defaults in the text. Current repo names are added to repos by
// fill_tool_schemas.
Json create_task_schema(std::string_view body_description, bool with_start) {
    Json schema = object_schema(
        {
            {"title", property("string", "One line. It becomes the card title.")},
            {"body", property("string", body_description)},
            {"repos", string_list_property("Which of this project's repos the work touches. Defaults to all of them.")},
            {"ticket",
             property("string",
                      "The ticket this work belongs to, e.g. PROJ-123. Pass it when you were given one. On a project "
                      "that names its ticket branches, it is also the branch the card merges into. The card still "
                      "forks from the repo default, unless that ticket branch already exists or you pass a base.")},
            {"base",
             property("string",
                      "The branch every repo on this card forks from. Leave it out and the card forks from each repo's "
                      "default branch, or from the ticket branch where that one already exists. To continue an open "
                      "PR, set the base to the PR's source branch — the card forks from it and, with no ticket key, "
                      "Approved merges back into it.")},
            {"startsAfter",
             string_list_property("Card IDs that must finish first. This card waits in Ready until they merge into its "
                                  "base or reach Done, and forks from that base. Set it where this card builds on "
                                  "another card's work.")},
        },
        {"title", "body"});
    // start is added to the properties but not to "required", so leaving it out files the card in
    // Backlog. When with_start is false the key is absent, rather than present with a warning
    // against using it.
    if (with_start) {
        schema["properties"]["start"] =
            property("boolean", "Queue it in Ready instead of Backlog. Leave it out unless asked to.");
    }
    return schema;
}

}  // namespace varnok::mcp
