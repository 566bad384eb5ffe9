#pragma once
// Lines in from a file descriptor, replies out to another, with the server's
// texts for what can go wrong on either side.

#include "base/result.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace varnok::mcp {

class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}

    // The next line without its line feed (and a carriage return before it);
    // nothing at the end of input. Fails with "stdin: ..." on a read error or a
    // line that is not UTF-8.
    Result<std::optional<std::string>> next_line();

private:
    int fd_;
    std::string buffer_;
    size_t start_ = 0;    // where the next line begins in buffer_
    size_t scanned_ = 0;  // bytes of buffer_ before this offset hold no line feed of the next line
    bool ended_ = false;
};

// Writes the whole text; fails with "stdout: ...".
Result<void> write_all(int fd, std::string_view text);

}  // namespace varnok::mcp
