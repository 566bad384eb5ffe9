// The arguments object of a tool call, as an agent writes it, read by every tool's argument
// record; and the texts agents give, as the tools compare and write them back.

#include "mcp/arguments/read_args.hpp"
#include "mcp/arguments/records.hpp"
#include "mcp/text/json_text.hpp"
#include "mcp/text/unicode_text.hpp"
#include "mcp/tools/action_params.hpp"
#include "support/fuzz_input.hpp"

#include <cstdlib>

namespace {

using namespace varnok::mcp;

const RecordSpec* const records[] = {&IdArg,      &RequiredId,  &Empty,         &CreateArgs,     &UpdateArgs,
                                     &MoveArgs,   &ReorderArgs, &ListArgs,      &ReplyArgs,      &RepoArg,
                                     &NameArg,    &AddRepoArgs, &UpdateRepoArgs, &ProjectArgs,   &ActionArgs,
                                     &CommentArgs, &DiffArgs,   &FieldsArgs,    &WindowArgs};

// What a tool does with a field once read: texts trimmed, lowered and searched, values written back.
void use_text(const std::string& text) {
    if (trim_white_space(text).size() > text.size()) std::abort();
    (void)lower_case(text);
    (void)reads_param(text, "PORT");
}

void use_fields(const Args& args, const RecordSpec& record) {
    for (const FieldSpec& field : record.fields) {
        switch (field.kind) {
            case FieldKind::text:
            case FieldKind::optional_text:
                if (auto text = args.text(field.key)) use_text(*text);
                break;
            case FieldKind::text_list:
            case FieldKind::optional_text_list:
                for (const auto& text : args.texts(field.key).value_or(std::vector<std::string>{})) use_text(text);
                break;
            case FieldKind::optional_boolean: (void)args.flag(field.key); break;
            case FieldKind::integer:
            case FieldKind::optional_integer: (void)args.integer(field.key); break;
            default: (void)compact_json(args.value(field.key));
        }
    }
    (void)pretty_json(args.others());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto arguments = parse_json(varnok::fuzzing::as_text(data, size));
    // The dispatcher hands a tool an object, whatever the call gave.
    if (!arguments || !arguments->is_object()) return 0;
    for (const RecordSpec* record : records) {
        if (auto args = read_args(*arguments, *record)) use_fields(*args, *record);
    }
    return 0;
}
