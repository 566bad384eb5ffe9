#pragma once
// Texts for failures of the operating system, worded the one way the whole program uses:
// "<system message> (os error <number>)", after a prefix naming what failed.

#include <string>
#include <string_view>

namespace varnok {

// "No such file or directory (os error 2)"
std::string os_error_text(int error_number);

// "<what>: No such file or directory (os error 2)"
std::string os_failure(std::string_view what, int error_number);

}  // namespace varnok
