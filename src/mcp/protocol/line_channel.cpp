#include "mcp/protocol/line_channel.hpp"

#include "base/os_error.hpp"
#include "base/utf8.hpp"

#include <unistd.h>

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

Result<std::optional<std::string>> LineReader::next_line() {
    for (;;) {
        const char* start = buffer_.data();
        const void* feed = std::memchr(start + scanned_, '\n', buffer_.size() - scanned_);
        if (feed) {
            const size_t length = static_cast<const char*>(feed) - start;
            std::string line = buffer_.substr(0, length);
            buffer_.erase(0, length + 1);
            scanned_ = 0;
            auto checked = checked_line(std::move(line));
            if (!checked) return checked.failure();
            return std::optional<std::string>(std::move(*checked));
        }
        scanned_ = buffer_.size();
        if (ended_) {
            if (buffer_.empty()) return std::optional<std::string>();
            auto checked = checked_line(std::move(buffer_));
            buffer_.clear();
            scanned_ = 0;
            if (!checked) return checked.failure();
            return std::optional<std::string>(std::move(*checked));
        }
        char chunk[65536];
        const ssize_t count = ::read(fd_, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail("stdin: " + os_error_text(errno));
        if (count == 0) ended_ = true;
        else buffer_.append(chunk, static_cast<size_t>(count));
    }
}

Result<void> write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = ::write(fd, text.data(), text.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return fail("stdout: " + os_error_text(errno));
        text.remove_prefix(static_cast<size_t>(count));
    }
    return {};
}

}  // namespace varnok::mcp
