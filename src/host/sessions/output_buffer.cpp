#include "host/sessions/output_buffer.hpp"

#include "base/utf8.hpp"
#include "host/sessions/escape_sequences.hpp"

#include <cstring>

namespace varnok::host {
namespace {

// How far back from the cut an escape sequence that spans it may begin.
constexpr size_t sequence_look_back = 4096;

}  // namespace

void OutputBuffer::append(std::string_view bytes) {
    if (bytes.empty()) return;
    const size_t at = storage_.size();
    storage_.append(bytes);
    if (const void* found = memrchr(bytes.data(), '\n', bytes.size())) {
        last_line_feed_ = at + static_cast<size_t>(static_cast<const char*>(found) - bytes.data());
    }
    if (size() > capacity_) trim();
}

void OutputBuffer::trim() {
    const std::string_view kept = bytes();
    const size_t cut = kept.size() - capacity_;
    size_t new_start;
    if (last_line_feed_ != std::string::npos && last_line_feed_ >= start_ + cut) {
        new_start = kept.find('\n', cut) + 1;
    } else {
        new_start = safe_cut(kept, cut);
    }
    start_ += new_start;
    if (last_line_feed_ != std::string::npos && last_line_feed_ < start_) last_line_feed_ = std::string::npos;
    if (start_ > capacity_) {
        storage_.erase(0, start_);
        if (last_line_feed_ != std::string::npos) last_line_feed_ -= start_;
        start_ = 0;
    }
}

// Moves the cut forward past an escape sequence it would split (or back to
// the start of one still being written), then past the rest of a character.
size_t OutputBuffer::safe_cut(std::string_view kept, size_t cut) const {
    const size_t from = cut > sequence_look_back ? cut - sequence_look_back : 0;
    const void* found = memrchr(kept.data() + from, '\x1b', cut - from);
    if (found) {
        const size_t sequence = static_cast<size_t>(static_cast<const char*>(found) - kept.data());
        const size_t end = escape_sequence_end(kept, sequence);
        if (end == std::string::npos) return sequence;
        if (end > cut) cut = end;
    }
    for (int step = 0; step < 3 && cut < kept.size() && is_utf8_continuation(kept[cut]); ++step) ++cut;
    return cut;
}

}  // namespace varnok::host
