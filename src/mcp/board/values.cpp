/*
 * Looks up and converts JSON values so that a missing key or a value of the wrong kind gives null,
 * empty text or an empty container instead of an exception. key_value is the base the other
 * single-key lookups build on, apart from stored_or, which must tell a missing key from a stored
 * null.
 */
#include "mcp/board/values.hpp"

#include "mcp/text/json_text.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// Gives key_value something lasting to refer to when there is no value to return.
const Json null_value;

}  // namespace

// The result may point into the object, so it must not be used after the object is gone or
// changed.
const Json& key_value(const Json& object, std::string_view key) {
    if (!object.is_object()) return null_value;
    auto found = object.find(key);
    return found == object.end() ? null_value : *found;
}

Json stored_or(const Json& object, std::string_view key, Json fallback) {
    if (!object.is_object()) return fallback;
    auto found = object.find(key);
    // A key stored as null counts as present: null comes back, not the fallback.
    return found == object.end() ? fallback : *found;
}

std::string key_text(const Json& object, std::string_view key) {
    const Json& value = key_value(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
}

bool truthy(const Json& value) {
    switch (value.type()) {
        case Json::value_t::boolean: return value.get<bool>();
        case Json::value_t::number_integer: return value.get<int64_t>() != 0;
        case Json::value_t::number_unsigned: return value.get<uint64_t>() != 0;
        case Json::value_t::number_float: return value.get<double>() != 0.0;
        // Only the length counts, so the strings "0" and "false" are both truthy.
        case Json::value_t::string: return !value.get_ref<const std::string&>().empty();
        case Json::value_t::array:
        case Json::value_t::object: return !value.empty();
        default: return false;
    }
}

bool has_run(const Json& card) { return truthy(key_value(card, "started")) || truthy(key_value(card, "ranAt")); }

// With "started" null and "ranAt" set this is true; with both unset it is false, since the card
// never ran.
bool ran_and_cleared(const Json& card) { return has_run(card) && !truthy(key_value(card, "started")); }

std::string value_text(const Json& value) {
    if (value.is_null()) return {};
    if (value.is_string()) return value.get<std::string>();
    return compact_json(value);
}

std::vector<std::string> string_list(const Json& value) {
    std::vector<std::string> texts;
    if (!value.is_array()) return texts;
    // Elements that are not strings stay in the list as text, so ["a", null] gives "a" and "".
    for (const Json& element : value) texts.push_back(value_text(element));
    return texts;
}

Json object_field(const Json& object, std::string_view key) {
    const Json& value = key_value(object, key);
    return value.is_object() ? value : Json::object();
}

std::optional<std::string> by_repo(const Json& card, std::string_view key, std::string_view repo) {
    // If the card lacks the key, the inner lookup gives null, and the outer one gives null again.
    const Json& entry = key_value(key_value(card, key), repo);
    if (!entry.is_string() || entry.get_ref<const std::string&>().empty()) return std::nullopt;
    return entry.get<std::string>();
}

std::vector<std::string> field_strings(const std::vector<Json>& objects, std::string_view key) {
    std::vector<std::string> texts;
    texts.reserve(objects.size());
    // An object without the key adds an empty string, so positions still match the input.
    for (const Json& object : objects) texts.push_back(key_text(object, key));
    return texts;
}

Json string_list_value(const std::vector<std::string>& texts) {
    Json array = Json::array();
    for (const std::string& text : texts) array.push_back(text);
    return array;
}

std::string joined(const std::vector<std::string>& texts) {
    std::string result;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) result += ", ";
        result += texts[i];
    }
    return result;
}

bool contains(const std::vector<std::string>& texts, std::string_view text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace varnok::mcp
