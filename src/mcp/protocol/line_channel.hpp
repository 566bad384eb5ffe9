#pragma once
// Lines in from a file descriptor, replies out to another, with the server's
// texts for what can go wrong on either side.

#include "base/result.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::mcp {

// Far above any real request; parsing takes some tens of times a line's
// length in memory, so a longer line is not kept.
constexpr size_t longest_line = size_t{16} << 20;

struct InputLine {
    std::string text;
    bool too_long = false;  // longer than longest_line: read to its end, its text dropped
};

class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line without its line feed (and a carriage return before it);
    // nothing at the end of input. Fails with "stdin: ..." on a read error or a
    // line that is not UTF-8.
    Result<std::optional<InputLine>> next_line();

private:
    Result<std::optional<InputLine>> take_line(size_t end);

    int fd_;
    std::string buffer_;
    size_t start_ = 0;    // where the next line begins in buffer_
    size_t scanned_ = 0;  // bytes of buffer_ before this offset hold no line feed of the next line
    bool ended_ = false;
    bool skipping_ = false;  // dropping the rest of a line that is too long
};

// Writes the whole text; fails with "stdout: ...".
Result<void> write_all(int fd, std::string_view text);

}  // namespace varnok::mcp
