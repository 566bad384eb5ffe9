/*
 * One pass copies the text byte by byte and skips whatever a terminal would act on instead of
 * showing.
 */
#include "host/sessions/capture_text.hpp"

#include "host/sessions/escape_sequences.hpp"

namespace varnok::host {
namespace {

bool is_dropped_control(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n') || c == 0x7F; }

// U+0080..U+009F, written in UTF-8 as C2 80..C2 9F.
bool is_c1_control(std::string_view text, size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 && static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

}  // namespace

std::string clean_capture(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        // ESC is itself below 0x20, so this test comes first; otherwise only that byte would go
        // and "[31m" would stay as text.
        if (c == 0x1B) {
            const size_t end = escape_sequence_end(text, at);
            // A sequence the text ends inside takes everything after it along.
            at = end == std::string::npos ? text.size() : end;
        } else if (is_dropped_control(c)) {
            ++at;
        } else if (is_c1_control(text, at)) {
            at += 2;
        } else {
            clean.push_back(text[at++]);
        }
    }
    return clean;
}

}  // namespace varnok::host
