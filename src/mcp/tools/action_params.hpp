#pragma once
// Whether an action's text reads a parameter: the way a shell line or a prompt
// names a variable, "$NAME" or "${NAME".

#include <string_view>

namespace varnok::mcp {

// True when some "$" (one "{" after it skipped) is followed by the name and then
// by the end of the text or a character that is no ASCII letter, digit or "_".
bool reads_param(std::string_view text, std::string_view name);

}  // namespace varnok::mcp
