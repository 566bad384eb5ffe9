/*
 * Checks a tool call's JSON arguments against a RecordSpec and hands them out as typed values.
 * read_args first goes through the keys that were given, then looks for required ones that were
 * not, and stops at the first failure. The accessors of Args build on those checks and convert
 * without testing the type again, so each must be asked for a field of its own kind.
 */
#include "mcp/arguments/read_args.hpp"

#include "base/json_mismatch.hpp"
#include "mcp/board/values.hpp"

#include <limits>

namespace varnok::mcp {
namespace {

std::string in_backquotes(std::string_view name) { return "`" + std::string(name) + "`"; }

// Fields a and b give "a or b"; a, b and c give "one of a, b, c", each key in backquotes. An empty
// record would leave a bare "one of ", so unknown_field answers that case itself.
std::string field_list(const RecordSpec& record) {
    const auto& fields = record.fields;
    if (fields.size() == 1) return in_backquotes(fields[0].key);
    if (fields.size() == 2) return in_backquotes(fields[0].key) + " or " + in_backquotes(fields[1].key);
    std::string list = "one of ";
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) list += ", ";
        list += in_backquotes(fields[i].key);
    }
    return list;
}

std::string unknown_field(const RecordSpec& record, std::string_view key) {
    if (record.fields.empty()) return "unknown field " + in_backquotes(key) + ", there are no fields";
    return "unknown field " + in_backquotes(key) + ", expected " + field_list(record);
}

// How the reader names a value it did not expect.
Result<void> check_string(const Json& value) {
    if (value.is_string()) return {};
    return fail(invalid_type(value, "a string"));
}

Result<void> check_string_list(const Json& value) {
    if (!value.is_array()) return fail(invalid_type(value, "a sequence"));
    // Stops at the first element that is not a string; an empty list passes.
    for (const Json& element : value) {
        auto checked = check_string(element);
        if (!checked) return checked;
    }
    return {};
}

Result<void> check_integer(const Json& value) {
    // is_number_integer is true for unsigned numbers too, so the signed ones are let through here
    // and the unsigned ones get a range check. 9223372036854775807 passes, one more is an invalid
    // value, and 1.5 is an invalid type.
    if (value.is_number_integer() && !value.is_number_unsigned()) return {};
    if (value.is_number_unsigned()) {
        if (value.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return {};
        return fail(invalid_value(value, "i64"));
    }
    return fail(invalid_type(value, "i64"));
}

// Checks a given value; `absent` is set for an optional field given as null.
Result<void> check_value(FieldKind kind, const Json& value, bool& absent) {
    // Null counts as not given only for an optional kind. For a required kind it goes on to the
    // checks below, where a text field refuses it.
    absent = value.is_null() && !is_required(kind);
    if (absent || kind == FieldKind::value || kind == FieldKind::optional_value) return {};
    switch (kind) {
        case FieldKind::text:
        case FieldKind::optional_text: return check_string(value);
        case FieldKind::text_list:
        case FieldKind::optional_text_list: return check_string_list(value);
        case FieldKind::optional_boolean:
            if (value.is_boolean()) return {};
            return fail(invalid_type(value, "a boolean"));
        case FieldKind::integer:
        case FieldKind::optional_integer: return check_integer(value);
        case FieldKind::optional_value_list:
            // Only the list itself is checked; its elements may be of any type.
            if (value.is_array()) return {};
            return fail(invalid_type(value, "a sequence"));
        default: return {};
    }
}

size_t argument_size(const Json& value) {
    // A string counts its own bytes without quotes or escapes; anything else counts as compact
    // JSON, so [1,2] is 5 bytes.
    return value.is_string() ? value.get_ref<const std::string&>().size() : value.dump().size();
}

Result<void> check_size(std::string_view key, const Json& value) {
    const size_t size = argument_size(value);
    if (size <= longest_argument) return {};
    return fail("invalid length: " + in_backquotes(key) + " holds " + std::to_string(size) + " bytes, expected at most " +
                std::to_string(longest_argument) +
                ". A tool takes at most 64 KiB in one argument, since what it files is drawn in the person's window; "
                "shorten it and call again.");
}

// The pointer leads into record.fields and is good only as long as the record is.
const FieldSpec* field_named(const RecordSpec& record, std::string_view key) {
    for (const FieldSpec& field : record.fields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

}  // namespace

Result<Args> read_args(const Json& arguments, const RecordSpec& record) {
    Json fields = Json::object();
    Json others = Json::object();
    for (const auto& [key, value] : arguments.items()) {
        const FieldSpec* field = field_named(record, key);
        if (!field) {
            if (!record.keeps_other_keys) return fail(unknown_field(record, key));
            // Keys outside the spec have no type to check, but the size limit holds for them too.
            if (auto sized = check_size(key, value); !sized) return sized.failure();
            others[key] = value;
            continue;
        }
        bool absent = false;
        auto checked = check_value(field->kind, value, absent);
        if (!checked) return checked.failure();
        if (auto sized = check_size(key, value); !sized) return sized.failure();
        // A null optional is left out, so has() answers the same for it as for a key never sent.
        if (!absent) fields[key] = value;
    }
    for (const FieldSpec& field : record.fields) {
        // This needs the finished `fields`, as a missing key never comes up in the loop above.
        if (is_required(field.kind) && !fields.contains(field.key)) {
            return fail("missing field " + in_backquotes(field.key));
        }
    }
    return Args(std::move(fields), std::move(others));
}

bool Args::has(std::string_view key) const { return fields_.contains(key); }

std::optional<std::string> Args::text(std::string_view key) const {
    // Without this test, find would give the end iterator for a missing key, which must not be
    // dereferenced.
    if (!has(key)) return std::nullopt;
    return fields_.find(key)->get<std::string>();
}

std::optional<std::vector<std::string>> Args::texts(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return fields_.find(key)->get<std::vector<std::string>>();
}

std::optional<bool> Args::flag(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    return fields_.find(key)->get<bool>();
}

std::optional<int64_t> Args::integer(std::string_view key) const {
    if (!has(key)) return std::nullopt;
    // check_integer has refused anything above the int64_t maximum, so the conversion cannot wrap.
    return fields_.find(key)->get<int64_t>();
}

// There is no has() test here; key_value decides what an absent key gives.
const Json& Args::value(std::string_view key) const { return key_value(fields_, key); }

}  // namespace varnok::mcp
