#pragma once
// How the tools read values out of board and project records: lenient, since the
// files are written by another program and may hold anything.

#include "base/json.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::mcp {

// The key's string value; the empty string when missing or not a string.
std::string key_text(const Json& object, std::string_view key);
// True, a non-zero number, or a non-empty string, array or object.
bool truthy(const Json& value);
// The card's "started" or "ranAt" is truthy.
bool has_run(const Json& card);
// It has run and "started" is no longer truthy: it landed and its worktrees are gone.
bool ran_and_cleared(const Json& card);
// The key's value, or null when the object lacks it.
const Json& key_value(const Json& object, std::string_view key);
// A copy of the key's value; `fallback` when the object lacks the key.
Json stored_or(const Json& object, std::string_view key, Json fallback);
// Null as "", a string as its characters, anything else as its compact JSON text.
std::string value_text(const Json& value);
// Each element's value_text when the value is an array; otherwise nothing.
std::vector<std::string> string_list(const Json& value);
// A copy of the key's value when that is an object; otherwise an empty object.
Json object_field(const Json& object, std::string_view key);
// The card's non-empty string under card[key][repo], when there is one.
std::optional<std::string> by_repo(const Json& card, std::string_view key, std::string_view repo);
// The text of `key` of each object, in order.
std::vector<std::string> field_strings(const std::vector<Json>& objects, std::string_view key);
// A JSON array of the texts, in order.
Json string_list_value(const std::vector<std::string>& texts);
// The texts joined by ", ".
std::string joined(const std::vector<std::string>& texts);
// The text is one of the texts.
bool contains(const std::vector<std::string>& texts, std::string_view text);

}  // namespace varnok::mcp
