#pragma once
// Reads a command's named arguments from its JSON payload, in the order the
// command declares them. The first error wins: later reads answer defaults and
// the command answers that error without running its body.

#include "base/json.hpp"
// Record readers of other modules word their mismatches with these.
#include "base/json_mismatch.hpp"
#include "base/result.hpp"
#include "platform/environment.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::core {

class ArgReader {
public:
    ArgReader(std::string_view command, const Json& payload);

    std::string string(std::string_view key);
    std::optional<std::string> optional_string(std::string_view key);
    uint16_t u16(std::string_view key);
    double number(std::string_view key);
    bool boolean(std::string_view key);
    std::vector<std::string> strings(std::string_view key);
    std::optional<std::vector<std::string>> optional_strings(std::string_view key);
    // An object of variable names to string values, in the object's order.
    platform::EnvChanges environment(std::string_view key);
    // A record of string fields, read as the JSON reader reads a struct: an object
    // by field names (extra keys ignored) or an array by position.
    std::vector<std::string> string_record(std::string_view key, std::string_view record_name,
                                           std::initializer_list<std::string_view> fields);
    std::optional<std::vector<std::string>> optional_string_record(std::string_view key,
                                                                   std::string_view record_name,
                                                                   std::initializer_list<std::string_view> fields);

    // The raw value of a key (null when absent), for record readers of other
    // modules; `required` makes an absent or null value the missing-key error.
    const Json* value(std::string_view key, bool required);
    // Records a wrong value for `key` with the reader's description as detail.
    void reject(std::string_view key, std::string detail);

    bool failed() const { return error_.has_value(); }
    Failure failure() const { return Failure{*error_}; }

private:
    std::string command_;
    const Json& payload_;
    std::optional<std::string> error_;
};

}  // namespace varnok::core
