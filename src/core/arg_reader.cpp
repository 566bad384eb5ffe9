/*
 * Turns a command's JSON payload into typed values while collecting at most one error. The typed
 * reads look their key up through value(), check the JSON type themselves and pass a mismatch to
 * reject(). The required forms of string, list and record first demand the key and then reuse the
 * optional form. Because failed reads return harmless defaults, a command can read its arguments
 * in a row and test failed() once, before using any of them. The payload is held by reference and
 * must outlive the reader.
 */
#include "core/arg_reader.hpp"

#include "base/json_mismatch.hpp"

#include <limits>

namespace varnok::core {

ArgReader::ArgReader(std::string_view command, const Json& payload) : command_(command), payload_(payload) {}

// Null counts as absent: with {"card": null}, an optional read gives nothing and a required one
// the missing-key error. A payload that is not an object behaves as if it had no keys. The pointer
// returned points into the payload.
const Json* ArgReader::value(std::string_view key, bool required) {
    if (failed()) return nullptr;
    const Json* found = nullptr;
    if (payload_.is_object()) {
        auto it = payload_.find(key);
        if (it != payload_.end() && !it->is_null()) found = &*it;
    }
    if (!found && required) {
        reject(key, "command " + command_ + " missing required key " + std::string(key));
    }
    return found;
}

// Keeps the first error and ignores later ones, so the message names the argument that failed
// first in reading order.
void ArgReader::reject(std::string_view key, std::string detail) {
    if (failed()) return;
    error_ = "invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + detail;
}

std::optional<std::string> ArgReader::optional_string(std::string_view key) {
    const Json* found = value(key, false);
    if (!found) return std::nullopt;
    if (!found->is_string()) {
        reject(key, invalid_type(*found, "a string"));
        return std::nullopt;
    }
    return found->get<std::string>();
}

// The first lookup records a missing key; the second one checks the type. The empty default is
// returned for either error, so only failed() tells it from a real empty string.
std::string ArgReader::string(std::string_view key) {
    if (!value(key, true)) return {};
    return optional_string(key).value_or("");
}

uint16_t ArgReader::u16(std::string_view key) {
    const Json* found = value(key, true);
    if (!found) return 0;
    // The JSON parser stores non-negative integers as unsigned, so 65535 passes and 65536 is an
    // invalid value. This test must come before is_number_integer, which is true for unsigned
    // numbers too; what remains there is negative, such as -1. A fraction like 80.0 or a text is
    // an invalid type.
    if (found->is_number_unsigned()) {
        const auto number = found->get<uint64_t>();
        if (number <= std::numeric_limits<uint16_t>::max()) return static_cast<uint16_t>(number);
        reject(key, invalid_value(*found, "u16"));
    } else if (found->is_number_integer()) {
        reject(key, invalid_value(*found, "u16"));
    } else {
        reject(key, invalid_type(*found, "u16"));
    }
    return 0;
}

// Accepts integers as well as fractions, so 2 reads as 2.0.
double ArgReader::number(std::string_view key) {
    const Json* found = value(key, true);
    if (!found) return 0;
    if (found->is_number()) return found->get<double>();
    reject(key, invalid_type(*found, "f64"));
    return 0;
}

bool ArgReader::boolean(std::string_view key) {
    const Json* found = value(key, true);
    if (!found) return false;
    if (found->is_boolean()) return found->get<bool>();
    reject(key, invalid_type(*found, "a boolean"));
    return false;
}

// One item that is not a string rejects the whole list; no partial list is returned. An empty
// array gives an empty list, which differs from the nothing given for an absent key.
std::optional<std::vector<std::string>> ArgReader::optional_strings(std::string_view key) {
    const Json* found = value(key, false);
    if (!found) return std::nullopt;
    if (!found->is_array()) {
        reject(key, invalid_type(*found, "a sequence"));
        return std::nullopt;
    }
    std::vector<std::string> strings;
    strings.reserve(found->size());
    for (const auto& item : *found) {
        if (!item.is_string()) {
            reject(key, invalid_type(item, "a string"));
            return std::nullopt;
        }
        strings.push_back(item.get<std::string>());
    }
    return strings;
}

std::vector<std::string> ArgReader::strings(std::string_view key) {
    if (!value(key, true)) return {};
    return optional_strings(key).value_or(std::vector<std::string>{});
}

// The key is required, but an empty object is valid and gives no changes. Values must be strings:
// {"PORT": 80} is rejected rather than converted.
platform::EnvChanges ArgReader::environment(std::string_view key) {
    const Json* found = value(key, true);
    if (!found) return {};
    if (!found->is_object()) {
        reject(key, invalid_type(*found, "a map"));
        return {};
    }
    platform::EnvChanges changes;
    for (const auto& [name, item] : found->items()) {
        if (!item.is_string()) {
            reject(key, invalid_type(item, "a string"));
            return {};
        }
        changes.emplace_back(name, item.get<std::string>());
    }
    return changes;
}

// Values come back in the order of `fields`, whichever form the payload used, so callers can pick
// them by position.
std::optional<std::vector<std::string>> ArgReader::optional_string_record(
    std::string_view key, std::string_view record_name, std::initializer_list<std::string_view> fields) {
    const Json* found = value(key, false);
    if (!found) return std::nullopt;
    const std::string expected = "struct " + std::string(record_name);
    std::vector<std::string> values;
    if (found->is_object()) {
        for (auto field : fields) {
            // Looks the field up directly instead of through value(), so a null field is a wrong
            // type here, not a missing one.
            auto it = found->find(field);
            if (it == found->end()) {
                reject(key, "missing field `" + std::string(field) + "`");
                return std::nullopt;
            }
            if (!it->is_string()) {
                reject(key, invalid_type(*it, "a string"));
                return std::nullopt;
            }
            values.push_back(it->get<std::string>());
        }
        return values;
    }
    if (found->is_array()) {
        const std::string length_text = expected + " with " + std::to_string(fields.size()) + " elements";
        // The positional form must match exactly: three items for two fields report "invalid
        // length 3", and extra items are not ignored as extra object keys are.
        if (found->size() != fields.size()) {
            reject(key, "invalid length " + std::to_string(found->size()) + ", expected " + length_text);
            return std::nullopt;
        }
        for (const auto& item : *found) {
            if (!item.is_string()) {
                reject(key, invalid_type(item, "a string"));
                return std::nullopt;
            }
            values.push_back(item.get<std::string>());
        }
        return values;
    }
    reject(key, invalid_type(*found, expected));
    return std::nullopt;
}

// On any error it still returns one empty string per field, so a caller may index the result
// before it tests failed().
std::vector<std::string> ArgReader::string_record(std::string_view key, std::string_view record_name,
                                                  std::initializer_list<std::string_view> fields) {
    if (!value(key, true)) return std::vector<std::string>(fields.size());
    return optional_string_record(key, record_name, fields).value_or(std::vector<std::string>(fields.size()));
}

}  // namespace varnok::core
