/*
 * Trims, searches and lower-cases UTF-8 one code point at a time. The three public functions walk
 * the text with decode_at, which reports a length of at least 1 even for a bad byte, so the
 * forward loops keep moving. Invalid bytes decode to a marker that is neither white space nor
 * ignorable, and so they pass through as ordinary content.
 */
#include "mcp/text/unicode_text.hpp"

#include <locale.h>
#include <wctype.h>

namespace varnok::mcp {
namespace {

// Lies far above U+10FFFF, so it cannot be mistaken for a decoded character and falls in none of
// the ranges tested below.
constexpr char32_t no_code_point = 0xFFFFFFFF;

// The code point starting at text[at] and its length in bytes; no_code_point and
// length 1 for a byte that does not start a valid sequence.
char32_t decode_at(std::string_view text, size_t at, size_t& length) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    length = 1;
    if (lead < 0x80) return lead;
    size_t count;
    char32_t code;
    // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF, so
    // neither is accepted as a lead byte.
    if (lead >= 0xC2 && lead <= 0xDF) count = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) count = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) count = 4, code = lead & 0x07;
    else return no_code_point;
    // A sequence cut off by the end of the text is invalid; this check also keeps the loop below
    // from reading past the end.
    if (at + count > text.size()) return no_code_point;
    for (size_t i = 1; i < count; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80) return no_code_point;
        code = (code << 6) | (next & 0x3F);
    }
    // Catches what the lead byte alone cannot: E0 80 80 has the right shape but decodes to 0,
    // below the 0x800 a three-byte form must reach. Surrogates are refused as well.
    const bool overlong = (count == 3 && code < 0x800) || (count == 4 && code < 0x10000);
    if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return no_code_point;
    length = count;
    return code;
}

void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool is_white_space(char32_t code) {
    return (code >= 0x09 && code <= 0x0D) || code == 0x20 || code == 0x85 || code == 0xA0 || code == 0x1680 ||
           (code >= 0x2000 && code <= 0x200A) || code == 0x2028 || code == 0x2029 || code == 0x202F ||
           code == 0x205F || code == 0x3000;
}

bool is_default_ignorable(char32_t code) {
    struct Range {
        char32_t first, last;
    };
    static constexpr Range ranges[] = {
        {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x200B, 0x200F},   {0x202A, 0x202E},   {0x2060, 0x206F},   {0x3164, 0x3164},
        {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFF8},   {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    for (const Range& range : ranges) {
        if (code >= range.first && code <= range.last) return true;
    }
    return false;
}

// The C library's Unicode case tables, from the UTF-8 locale it always carries.
locale_t unicode_locale() {
    // Created once, on first use, and kept for the life of the process, so callers must not free
    // it.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

char32_t lower_code_point(char32_t code) {
    if (code < 0x80) return (code >= 'A' && code <= 'Z') ? code + 32 : code;
    const locale_t locale = unicode_locale();
    // Without the locale, non-ASCII letters stay as they are and only A to Z are lowered.
    if (locale == static_cast<locale_t>(0)) return code;
    return static_cast<char32_t>(towlower_l(static_cast<wint_t>(code), locale));
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        size_t length;
        const char32_t code = decode_at(text, begin, length);
        if (!is_white_space(code)) break;
        begin += length;
    }
    size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last code point.
        size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        size_t length;
        const char32_t code = decode_at(text, start, length);
        // The code point must end exactly at `end`. In "a", a blank and a stray 0x80, the step
        // back lands on the blank, whose length of 1 stops short of the end, so trimming stops and
        // the stray byte is kept.
        if (start + length != end || !is_white_space(code)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool holds_blank_or_unseen(std::string_view text) {
    for (size_t at = 0; at < text.size();) {
        size_t length;
        const char32_t code = decode_at(text, at, length);
        if (is_white_space(code) || is_default_ignorable(code)) return true;
        at += length;
    }
    return false;
}

std::string lower_case(std::string_view text) {
    std::string lowered;
    lowered.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        size_t length;
        const char32_t code = decode_at(text, at, length);
        // The marker is no code point that could be encoded, so the original byte is copied
        // instead.
        if (code == no_code_point) lowered += text[at];
        else append_utf8(lowered, lower_code_point(code));
        at += length;
    }
    return lowered;
}

}  // namespace varnok::mcp
