#pragma once
// The application's built-in facts, fixed when the program is built.

#include "context/version.hpp"

#include <string_view>

namespace varnok::context {

inline constexpr std::string_view product_name = "varnok";
inline constexpr std::string_view identifier = "dev.varnok.desktop";

}  // namespace varnok::context
