/*
 * Walks byte strings one UTF-8 step at a time, for checking and for lossy decoding. Both walks
 * advance by the step's length, which is at least 1, so they end on any input.
 */
#include "base/utf8.hpp"

namespace varnok {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

}  // namespace

Utf8Step utf8_multibyte_step(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    size_t length;
    // These bounds apply to the second byte only; the lead byte narrows them, and later bytes use
    // the full 0x80 to 0xBF.
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return {Utf8Step::invalid, 1};
    }
    for (size_t i = 1; i < length; ++i) {
        // E2 82 at the end of the input gives truncated with length 2.
        if (at + i >= bytes.size()) return {Utf8Step::truncated, i};
        const unsigned char next = byte(at + i);
        // The offending byte is left out of the length: in E2 41 the step is invalid with length
        // 1, and 41 is then read as the letter A.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {Utf8Step::invalid, i};
    }
    return {Utf8Step::character, length};
}

bool is_valid_utf8(std::string_view bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, at);
        if (step.kind != Utf8Step::character) return false;
        at += step.length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const Utf8Step step = utf8_step(bytes, at);
        if (step.kind == Utf8Step::character) {
            text.append(bytes.substr(at, step.length));
        } else {
            // One mark stands for the whole step, whether invalid or truncated.
            text += replacement;
        }
        at += step.length;
    }
    return text;
}

}  // namespace varnok
