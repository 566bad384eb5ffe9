#pragma once
// Small readers of git's one-line answers and files (HEAD, a ref, rev-parse's output).

#include <string>

namespace varnok::env {

// The text up to its first line end.
inline std::string first_line(const std::string& text) { return text.substr(0, text.find_first_of("\r\n")); }

// The text without the line ends git puts after it.
inline std::string without_line_ends(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace varnok::env
