#include "base/utf8.hpp"

namespace varnok {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid sequence starting at bytes[at], or 0 with `bad` set to how
// many bytes form the invalid prefix to replace.
size_t valid_sequence_length(std::string_view bytes, size_t at, size_t& bad) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    bad = 1;
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) return 0;
        const unsigned char next = byte(at + i);
        const unsigned char min = i == 1 ? low : 0x80;
        const unsigned char max = i == 1 ? high : 0xBF;
        if (next < min || next > max) return 0;
        bad = i + 1;
    }
    return length;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    size_t bad;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = valid_sequence_length(bytes, at, bad);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    size_t bad;
    for (size_t at = 0; at < bytes.size();) {
        const size_t length = valid_sequence_length(bytes, at, bad);
        if (length == 0) {
            text += replacement;
            at += bad;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

}  // namespace varnok
