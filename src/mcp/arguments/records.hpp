#pragma once
// The argument records of the MCP tools: which keys each tool takes, of which
// JSON type, and which of them must be given.

#include <string_view>
#include <vector>

namespace varnok::mcp {

enum class FieldKind {
    text,                 // a string; required
    optional_text,        // a string or null
    text_list,            // an array of strings; required
    optional_text_list,   // such an array or null
    optional_boolean,     // true, false or null
    integer,              // a signed 64-bit integer; required
    optional_integer,     // such an integer or null
    value,                // any JSON value, null included; required
    optional_value,       // any JSON value; null counts as absent
    optional_value_list,  // an array of any values, or null
};

struct FieldSpec {
    std::string_view key;
    FieldKind kind;
};

struct RecordSpec {
    std::string_view name;
    std::vector<FieldSpec> fields;  // in declaration order, which the error texts follow
    bool keeps_other_keys = false;  // only ActionArgs: other keys are kept for the tool to judge
};

bool is_required(FieldKind kind);

extern const RecordSpec IdArg;
extern const RecordSpec RequiredId;
extern const RecordSpec Empty;
extern const RecordSpec CreateArgs;
extern const RecordSpec UpdateArgs;
extern const RecordSpec MoveArgs;
extern const RecordSpec ReorderArgs;
extern const RecordSpec ListArgs;
extern const RecordSpec ReplyArgs;
extern const RecordSpec RepoArg;
extern const RecordSpec NameArg;
extern const RecordSpec AddRepoArgs;
extern const RecordSpec UpdateRepoArgs;
extern const RecordSpec ProjectArgs;
extern const RecordSpec ActionArgs;
extern const RecordSpec CommentArgs;
extern const RecordSpec DiffArgs;
extern const RecordSpec FieldsArgs;
extern const RecordSpec WindowArgs;

}  // namespace varnok::mcp
