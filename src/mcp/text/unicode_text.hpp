#pragma once
// Unicode-aware trimming and lower-casing of UTF-8 text, for the comparisons the
// tools make with what agents type.

#include <string>
#include <string_view>

namespace varnok::mcp {

// Without Unicode white space (the White_Space property) at either end.
std::string_view trim_white_space(std::string_view text);

// Whether the text holds white space or a code point that draws nothing (Unicode's default
// ignorable ones: zero-width characters, direction marks, variation selectors and the like).
bool holds_blank_or_unseen(std::string_view text);

// Every code point lower-cased; bytes that are not valid UTF-8 are kept as they are.
std::string lower_case(std::string_view text);

}  // namespace varnok::mcp
