/*
 * Turns each three bytes into four digits of six bits, then pads what is left over.
 */
#include "base/base64.hpp"

namespace varnok {

std::string base64_text(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        // The casts stop bytes from 0x80 up being sign-extended over their neighbours. "Man"
        // becomes "TWFu".
        const unsigned group = static_cast<unsigned char>(bytes[at]) << 16 | static_cast<unsigned char>(bytes[at + 1]) << 8 |
                               static_cast<unsigned char>(bytes[at + 2]);
        text += digits[group >> 18 & 63];
        text += digits[group >> 12 & 63];
        text += digits[group >> 6 & 63];
        text += digits[group & 63];
    }
    const size_t left = bytes.size() - at;
    if (left == 0) return text;
    unsigned group = static_cast<unsigned char>(bytes[at]) << 16;
    if (left == 2) group |= static_cast<unsigned char>(bytes[at + 1]) << 8;
    text += digits[group >> 18 & 63];
    text += digits[group >> 12 & 63];
    // One byte left gives two digits and two pads, "M" to "TQ=="; two give three digits and one
    // pad, "Ma" to "TWE=".
    text += left == 2 ? digits[group >> 6 & 63] : '=';
    text += '=';
    return text;
}

}  // namespace varnok
