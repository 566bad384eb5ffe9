/*
 * Splits a byte stream into lines with a blocking poll on the stream and a stop descriptor.
 * Complete lines go straight from the read buffer to the callback on the calling thread, and only
 * an unfinished tail is carried over to the next read.
 */
#include "host/processes/line_relay.hpp"

#include "base/utf8.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace varnok::host {
namespace {

// Decoding waits for the whole line, so a UTF-8 character split between two reads is not taken for
// an invalid one.
void hand_over(std::string_view line, const std::function<void(std::string)>& on_line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    on_line(utf8_lossy(line));
}

}  // namespace

void relay_lines(int fd, int stop, const std::function<void(std::string line)>& on_line) {
    char buffer[8192];
    std::string pending;  // the start of a line that is not complete yet
    pollfd watched[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
    for (;;) {
        if (poll(watched, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Looked at before the stream, so a stop wins even when more output is ready; that output
        // stays unread.
        if (watched[1].revents != 0) break;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::string_view chunk(buffer, static_cast<size_t>(n));
        // Reads of "ab\ncd" and "e\n" give "ab" at once, keep "cd", then give "cde".
        for (size_t end; (end = chunk.find('\n')) != std::string_view::npos; chunk.remove_prefix(end + 1)) {
            if (pending.empty()) {
                hand_over(chunk.substr(0, end), on_line);
            } else {
                pending.append(chunk.substr(0, end));
                hand_over(pending, on_line);
                pending.clear();
            }
        }
        pending.append(chunk);
    }
    if (!pending.empty()) hand_over(pending, on_line);
}

}  // namespace varnok::host
