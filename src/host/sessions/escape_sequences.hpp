#pragma once
// Where a terminal escape sequence that starts at an ESC byte ends. Every
// delimiter is ASCII, so this works on raw output bytes and on decoded text.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok::host {

// The position just after the sequence that begins with the ESC at `at`, or
// std::string::npos when the text ends before the sequence does.
//  - ESC P, X, ], ^ or _: a string, up to BEL or ESC "\" (both included);
//  - ESC [: a control sequence, up to its final byte in 0x40..0x7E;
//  - ESC and an intermediate (0x20..0x2F): up to the first byte in 0x30..0x7E;
//  - ESC and any other character: those two (a whole UTF-8 character).
size_t escape_sequence_end(std::string_view text, size_t at);

}  // namespace varnok::host
