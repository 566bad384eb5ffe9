#pragma once
// Reading JSON text into values and writing values back as text, the one way the
// MCP server does both: keys keep their order, a key given twice keeps its first
// place and its last value, and nesting is bounded so that no reply or copy can
// exhaust the stack.

#include "base/json.hpp"
#include "base/result.hpp"

#include <string>
#include <string_view>

namespace varnok::mcp {

// Deeper nesting than this is refused as a parse error, as the usual JSON readers do.
inline constexpr size_t max_json_depth = 128;

// The value, or the reader's description of the fault (line and column included).
Result<Json> parse_json(std::string_view text);

// The value without what `keep` discards while it is read, which is read without recursion
// however deep it nests: no depth is refused, so `keep` must discard whatever nests too deep.
Result<Json> parse_json_kept(std::string_view text, const Json::parser_callback_t& keep);

// No white space between tokens; non-ASCII written as UTF-8.
std::string compact_json(const Json& value);

// Two blanks of indent per level, no line break at the end.
std::string pretty_json(const Json& value);

}  // namespace varnok::mcp
