#pragma once
// How long a name the proposing tools take. A project's name and a button's
// label are drawn on one line, and a repo's name is also a folder's, so none
// may be longer than a file name may be. The app holds the proposals it reads
// to the same length.

#include "base/result.hpp"

#include <cstddef>
#include <string_view>

namespace varnok::mcp {

inline constexpr size_t longest_name = 255;  // bytes of UTF-8

// "<what> is at most 255 bytes; this one is N."
Result<void> check_name_length(std::string_view what, std::string_view name);

}  // namespace varnok::mcp
