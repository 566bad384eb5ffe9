#pragma once
// UTF-8 checks and the lossy decoding used for every outside program's output
// and every path shown as text: invalid sequences become U+FFFD.

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok {

// What starts at one position of a byte string.
struct Utf8Step {
    enum Kind {
        character,  // a whole valid character of `length` bytes
        invalid,    // the maximal invalid part, `length` bytes, to replace or drop
        truncated,  // a valid beginning of `length` bytes that the end cuts short
    } kind;
    size_t length;
};

// The step at bytes[at] when it is not ASCII.
Utf8Step utf8_multibyte_step(std::string_view bytes, size_t at);

inline Utf8Step utf8_step(std::string_view bytes, size_t at) {
    if (static_cast<unsigned char>(bytes[at]) < 0x80) return {Utf8Step::character, 1};
    return utf8_multibyte_step(bytes, at);
}

// A byte that continues a character rather than starting one (10xxxxxx).
inline bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal invalid subsequence with U+FFFD, the way the usual
// lossy decoders do, so a text read twice decodes the same.
std::string utf8_lossy(std::string_view bytes);

}  // namespace varnok
