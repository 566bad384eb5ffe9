#pragma once
// A pane's output as plain text: carriage returns, escape sequences and
// control characters other than tab and line feed taken out.

#include <string>
#include <string_view>

namespace varnok::host {

// `text` is valid UTF-8 (decoded with replacement characters).
std::string clean_capture(std::string_view text);

}  // namespace varnok::host
