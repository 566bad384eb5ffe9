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

Result<std::optional<std::string>> LineReader::next_line() {
    for (;;) {
        const size_t from = std::max(start_, scanned_);
        const void* feed = std::memchr(buffer_.data() + from, '\n', buffer_.size() - from);
        if (feed) {
            const size_t end = static_cast<size_t>(static_cast<const char*>(feed) - buffer_.data());
            auto checked = checked_line(buffer_.substr(start_, end - start_));
            start_ = scanned_ = end + 1;
            if (!checked) return checked.failure();
            return std::optional<std::string>(std::move(*checked));
        }
        scanned_ = buffer_.size();
        if (ended_) {
            if (start_ == buffer_.size()) return std::optional<std::string>();
            auto checked = checked_line(buffer_.substr(start_));
            start_ = scanned_ = buffer_.size();
            if (!checked) return checked.failure();
            return std::optional<std::string>(std::move(*checked));
        }
        // Lines already handed out are dropped before the buffer grows.
        buffer_.erase(0, start_);
        scanned_ -= start_;
        start_ = 0;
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
