#pragma once
// The first step of every tool: the call's arguments object read strictly into
// the tool's record. Unknown keys, wrong types and missing keys are refused with
// the texts agents already know from common JSON readers; nothing is converted.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/arguments/records.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::mcp {

// The most bytes one argument may hold: a text's bytes, or the compact JSON
// text of any other value. What the tools take ends up where a person reads
// it (a reply under a comment, a card's details, a proposal in the dock) and
// in the event line the app reads; 64 KiB is some twenty printed pages, more
// than any of them needs, and keeps every line one the app takes in at once.
constexpr size_t longest_argument = 64 * 1024;

// A record as read: the fields that were given (null optional fields left out),
// and, for a record that keeps them, every other key in the order given.
class Args {
public:
    Args(Json fields, Json others) : fields_(std::move(fields)), others_(std::move(others)) {}

    bool has(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;
    std::optional<std::vector<std::string>> texts(std::string_view key) const;
    std::optional<bool> flag(std::string_view key) const;
    std::optional<int64_t> integer(std::string_view key) const;
    // Null for an absent field.
    const Json& value(std::string_view key) const;
    const Json& others() const { return others_; }

private:
    Json fields_;
    Json others_;
};

Result<Args> read_args(const Json& arguments, const RecordSpec& record);

}  // namespace varnok::mcp
