#pragma once
// How the JSON readers word a value they did not expect, the same for backend
// commands and MCP tools.

#include "base/json_fwd.hpp"

#include <string>
#include <string_view>

namespace varnok {

// "string \"x\"", "integer `5`", "floating point `1.5`", "boolean `true`",
// "null", "sequence", "map".
std::string describe_json_value(const Json& value);
// "invalid type: <value>, expected <expected>"
std::string invalid_type(const Json& value, std::string_view expected);
// "invalid value: <value>, expected <expected>"
std::string invalid_value(const Json& value, std::string_view expected);

}  // namespace varnok
