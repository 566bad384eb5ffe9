/*
 * Reads a descriptor in chunks and hands out one line per call, and writes replies whole.
 * next_line() looks for a line feed in what is buffered and reads more only when there is none;
 * take_line() then cuts the line out and moves the offsets on. Several lines that arrive in one
 * read are thus served from the buffer before the next read.
 */
#include "mcp/protocol/line_channel.hpp"

#include "base/os_error.hpp"
#include "base/utf8.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varnok::mcp {
namespace {

Result<std::string> checked_line(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!is_valid_utf8(line)) return fail("stdin: stream did not contain valid UTF-8");
    return line;
}

}  // namespace

// The line from start_ to `end` (a line feed, or the end of input).
Result<std::optional<InputLine>> LineReader::take_line(size_t end) {
    const bool too_long = skipping_ || end - start_ > longest_line;
    std::optional<InputLine> line(InputLine{too_long ? std::string() : buffer_.substr(start_, end - start_), too_long});
    // At the end of input there is no line feed to step over, so end + 1 would lie past the
    // buffer; min() keeps the offsets inside it.
    start_ = scanned_ = std::min(end + 1, buffer_.size());
    skipping_ = false;
    if (too_long) return line;
    auto checked = checked_line(std::move(line->text));
    if (!checked) return checked.failure();
    line->text = std::move(*checked);
    return line;
}

Result<std::optional<InputLine>> LineReader::next_line() {
    for (;;) {
        const size_t from = std::max(start_, scanned_);
        const void* feed = std::memchr(buffer_.data() + from, '\n', buffer_.size() - from);
        if (feed) return take_line(static_cast<size_t>(static_cast<const char*>(feed) - buffer_.data()));
        // Remembered so that a long line arriving in many chunks is not searched from its start
        // each time.
        scanned_ = buffer_.size();
        if (ended_) {
            // A last line without a line feed is still handed out. skipping_ matters because a
            // line that is too long may have left the buffer empty.
            if (start_ == buffer_.size() && !skipping_) return std::optional<InputLine>();
            return take_line(buffer_.size());
        }
        // Lines already handed out are dropped before the buffer grows, and
        // so is a line that is already too long.
        if (buffer_.size() - start_ > longest_line) skipping_ = true;
        buffer_.erase(0, skipping_ ? buffer_.size() : start_);
        start_ = 0;
        scanned_ = buffer_.size();
        char chunk[65536];
        const ssize_t count = ::read(fd_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail("stdin: " + os_error_text(errno));
        if (count == 0) ended_ = true;
        else buffer_.append(chunk, static_cast<size_t>(count));
    }
}

Result<void> write_all(int fd, std::string_view text) {
    // write() may take only part of the text, so the rest is offered again until none is left.
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail("stdout: " + os_error_text(errno));
        text.remove_prefix(static_cast<size_t>(count));
    }
    return {};
}

}  // namespace varnok::mcp
