/*
 * Reads the "at" argument, an object with exactly one key that names the variant and holds its
 * fields. Errors are recorded in the ArgReader rather than returned, so a caller must check
 * args.failed() before it uses the At.
 */
#include "commands/sessions/at_target.hpp"

namespace varnok::host {
namespace {

constexpr std::string_view key = "at";

// A string field of a variant: required, or optional (absent and null allowed).
std::optional<std::string> string_field(core::ArgReader& args, const Json& fields, std::string_view name,
                                        bool required) {
    auto field = fields.find(std::string(name));
    if (field == fields.end() || field->is_null()) {
        if (required) args.reject(key, "missing field `" + std::string(name) + "`");
        return std::nullopt;
    }
    if (!field->is_string()) {
        args.reject(key, invalid_type(*field, "a string"));
        return std::nullopt;
    }
    return field->get<std::string>();
}

}  // namespace

// {"run": {"id": "r1"}} gives kind run with window "r1", as a run's id is stored in the window
// field. {"window": {"window": "w1", "card": "c1"}} leaves kind at its default and fills window
// and card.
At read_at(core::ArgReader& args) {
    At at;
    const Json* value = args.value(key, true);
    if (!value) return at;
    if (!value->is_object() || value->size() != 1) {
        args.reject(key, invalid_type(*value, "enum At"));
        return at;
    }
    const auto entry = value->begin();
    const std::string variant = entry.key();
    const Json& fields = entry.value();
    if (variant != "window" && variant != "run") {
        args.reject(key, "unknown variant `" + variant + "`, expected `window` or `run`");
        return at;
    }
    if (!fields.is_object()) {
        args.reject(key, invalid_type(fields, "struct variant"));
        return at;
    }
    if (variant == "run") {
        at.kind = At::Kind::run;
        at.window = string_field(args, fields, "id", true).value_or("");
    } else {
        at.window = string_field(args, fields, "window", true).value_or("");
        // Skipped once the reader has failed, so a bad card adds no second error to an earlier
        // one.
        if (!args.failed()) at.card = string_field(args, fields, "card", false);
    }
    return at;
}

}  // namespace varnok::host
