/*
 * Declares, as plain data, what each tool's arguments may look like. A record pairs a name with
 * its keys and their kinds; read_args takes such a record together with the call's arguments
 * object, so changing a table changes what calls are let through without touching any other code.
 * The records hold vectors and are built at program start, so the initializer of a static object
 * in another source file must not rely on them.
 */
#include "mcp/arguments/records.hpp"

namespace varnok::mcp {

using enum FieldKind;

// Required kinds are listed by hand: a new required kind missing here would count as optional. For
// value, required means that the key is there, even if it holds null.
bool is_required(FieldKind kind) { return kind == text || kind == text_list || kind == integer || kind == value; }

const RecordSpec IdArg{"IdArg", {{"id", optional_text}}};
const RecordSpec RequiredId{"RequiredId", {{"id", text}}};
// With no fields and other keys not kept, the record refuses a call that carries any key at all.
const RecordSpec Empty{"Empty", {}};
const RecordSpec CreateArgs{"CreateArgs",
                            {{"title", text},
                             {"body", text},
                             {"repos", optional_text_list},
                             {"ticket", optional_text},
                             {"base", optional_text},
                             {"startsAfter", optional_text_list},
                             {"start", optional_boolean}}};
// Only the id must be given. A null optional field is left out of what is read, so null and a
// missing key look the same to the tool.
const RecordSpec UpdateArgs{"UpdateArgs",
                            {{"id", text},
                             {"title", optional_text},
                             {"body", optional_text},
                             {"repos", optional_text_list},
                             {"branch", optional_text},
                             {"base", optional_text},
                             {"ticket", optional_text},
                             {"startsAfter", optional_text_list}}};
// Even a single task goes in as an array: "tasks": ["a"] passes, "tasks": "a" is a wrong type.
const RecordSpec MoveArgs{"MoveArgs", {{"tasks", text_list}, {"column", text}}};
const RecordSpec ReorderArgs{"ReorderArgs", {{"id", text}, {"position", integer}}};
// The kind of "column" lets a string, an array or a number through alike, so its type is still
// unchecked after reading.
const RecordSpec ListArgs{
    "ListArgs", {{"column", optional_value}, {"q", optional_text}, {"limit", optional_integer}, {"archived", optional_boolean}}};
// Both keys must be present, yet their values may be of any type, null included.
const RecordSpec ReplyArgs{"ReplyArgs", {{"comment", value}, {"body", value}}};
const RecordSpec RepoArg{"RepoArg", {{"repo", text}}};
const RecordSpec NameArg{"NameArg", {{"name", text}}};
const RecordSpec AddRepoArgs{"AddRepoArgs", {{"path", text}, {"name", optional_text}}};
const RecordSpec UpdateRepoArgs{"UpdateRepoArgs",
                                {{"repo", text},
                                 {"path", optional_text},
                                 {"defaultBranch", optional_text},
                                 {"setup", optional_text},
                                 {"position", optional_integer}}};
const RecordSpec ProjectArgs{"ProjectArgs",
                             {{"name", optional_text},
                              {"ticketBranch", optional_text},
                              {"assistantInstructions", optional_text},
                              {"taskInstructions", optional_text},
                              {"assistantAllow", optional_value},
                              {"reviewRuns", optional_text},
                              {"maxConcurrent", optional_integer}}};
// The closing true sets keeps_other_keys: a key not listed here comes back through Args::others()
// and does not refuse the call.
const RecordSpec ActionArgs{"ActionArgs",
                            {{"name", text},
                             {"kind", text},
                             {"merge", optional_text},
                             {"command", optional_text},
                             {"prompt", optional_text},
                             {"repos", optional_text_list},
                             {"repo", optional_text},
                             {"params", optional_value_list},
                             {"position", optional_integer},
                             {"showIn", optional_text_list},
                             {"needsWorktree", optional_boolean},
                             {"agent", optional_text},
                             {"model", optional_text},
                             {"from", optional_text}},
                            true};
// "line" must be given, but 12, "12" and null all pass the reading.
const RecordSpec CommentArgs{"CommentArgs",
                             {{"id", optional_text},
                              {"repo", text},
                              {"file", text},
                              {"context", text},
                              {"line", value},
                              {"body", text}}};
const RecordSpec DiffArgs{"DiffArgs", {{"id", optional_text}, {"repo", optional_text}}};
const RecordSpec FieldsArgs{"FieldsArgs", {{"ticket", optional_text}, {"base", optional_text}}};
const RecordSpec WindowArgs{"WindowArgs", {{"command", text}, {"name", text}}};

}  // namespace varnok::mcp
