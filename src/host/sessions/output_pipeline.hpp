#pragma once
// The output pipeline of a pane: reads the terminal in 8 KiB chunks, answers
// and removes the cursor position queries, keeps the raw bytes in the pane's
// buffer and queues the text for the attached views, a character split across
// reads queued once, whole. The view sender (view_sender.hpp) sends it on.

#include "host/sessions/pane.hpp"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::host {

// Takes ESC "[6n" out of the stream, also when a read splits it.
class CursorQueryFilter {
public:
    // Appends the bytes other than queries to `clean`; answers how many
    // queries were taken out. A possible start of a query at the end is held.
    size_t filter(std::string_view bytes, std::string& clean);

private:
    std::string pending_;
};

// Length of the longest valid UTF-8 prefix; `drop` is the length of the
// invalid sequence right after it (0 when the rest is a character cut short).
size_t utf8_valid_prefix(std::string_view bytes, size_t& drop);

// What one clean chunk does to a pane's output, under its lock: the count,
// the buffer, and the text that is whole by now to the views' backlogs.
class OutputFeed {
public:
    explicit OutputFeed(std::shared_ptr<PaneOutput> output) : output_(std::move(output)) {}
    void take(std::string_view clean);

private:
    std::shared_ptr<PaneOutput> output_;
    std::string carry_;
};

// Runs until the terminal's output ends or the terminal is closed.
void pump_output(std::shared_ptr<platform::Pty> pty, std::shared_ptr<PaneOutput> output);

}  // namespace varnok::host
