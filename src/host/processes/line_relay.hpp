#pragma once
// Reading a child's output stream line by line.

#include <functional>
#include <string>

namespace varnok::host {

// Reads `fd` until the end of the stream (or a read error), or until `stop`
// is readable, and hands each line to `on_line` as soon as it is complete,
// without its "\n" or "\r\n", decoded as UTF-8 with invalid sequences
// replaced. A last line without a line ending is handed over too. Does not
// close `fd`.
void relay_lines(int fd, int stop, const std::function<void(std::string line)>& on_line);

}  // namespace varnok::host
