/*
 * The byte after ESC picks the rule for finding the end, and each rule answers one past the last
 * byte, or npos when the text runs out.
 */
#include "host/sessions/escape_sequences.hpp"

namespace varnok::host {
namespace {

constexpr char esc = '\x1b';
constexpr char bel = '\x07';

// Judged by the lead byte alone; the bytes that follow are not checked.
size_t utf8_length(unsigned char lead) {
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

size_t string_end(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i) {
        if (text[i] == bel) return i + 1;
        // An ESC without a backslash after it does not end the string, and the scan goes on.
        if (text[i] == esc && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
    }
    return std::string::npos;
}

size_t first_in_range(std::string_view text, size_t from, unsigned char low, unsigned char high) {
    for (size_t i = from; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= low && c <= high) return i + 1;
    }
    return std::string::npos;
}

}  // namespace

size_t escape_sequence_end(std::string_view text, size_t at) {
    if (at + 1 >= text.size()) return std::string::npos;
    const auto c = static_cast<unsigned char>(text[at + 1]);
    switch (c) {
        case 'P': case 'X': case ']': case '^': case '_':
            return string_end(text, at + 2);
        case '[':
            // For ESC "[31m" at 0 the scan starts at 2, passes the digits, finds "m" at 4 and
            // answers 5.
            return first_in_range(text, at + 2, 0x40, 0x7E);
        default:
            break;
    }
    if (c >= 0x20 && c <= 0x2F) return first_in_range(text, at + 2, 0x30, 0x7E);
    const size_t end = at + 1 + utf8_length(c);
    return end <= text.size() ? end : std::string::npos;
}

}  // namespace varnok::host
