/*
 * A pane's reader thread runs pump_output, which passes each chunk through CursorQueryFilter and
 * then OutputFeed until the terminal stops giving data. Each of the two holds back an unfinished
 * tail for the next chunk: one a possible query, the other a split character. The raw bytes and
 * the views' text change under one lock, and the view sender and quiet watch are woken after it is
 * released. At the end read_to_end is set, which the exit waiter waits for.
 */
#include "host/sessions/output_pipeline.hpp"

#include "base/utf8.hpp"
#include "host/sessions/quiet_watch.hpp"
#include "host/sessions/view_sender.hpp"

#include <cstdio>

namespace varnok::host {
namespace {

constexpr std::string_view cursor_query = "\x1b[6n";
constexpr std::string_view cursor_at_home = "\x1b[1;1R";
constexpr size_t chunk_size = 8192;

}  // namespace

size_t CursorQueryFilter::filter(std::string_view bytes, std::string& clean) {
    // Given "ab" ESC "[6" and then "nc", the first call passes "ab" on and holds three bytes; the
    // second completes the query, answers 1 and passes "c" on.
    pending_.append(bytes);
    const std::string_view scan = pending_;
    size_t queries = 0;
    size_t at = 0;
    while (at < scan.size()) {
        const size_t esc = scan.find('\x1b', at);
        if (esc == std::string_view::npos) {
            clean.append(scan.substr(at));
            at = scan.size();
            break;
        }
        clean.append(scan.substr(at, esc - at));
        const std::string_view rest = scan.substr(esc);
        if (rest.starts_with(cursor_query)) {
            ++queries;
            at = esc + cursor_query.size();
        } else if (rest.size() < cursor_query.size() && cursor_query.starts_with(rest)) {
            at = esc;
            break;
        } else {
            // Only the ESC is passed on here, so a query that starts right after it is still
            // found.
            clean.push_back('\x1b');
            at = esc + 1;
        }
    }
    // The scan is a view into pending_, so nothing may be erased before the loop is done.
    pending_.erase(0, at);
    return queries;
}

size_t utf8_valid_prefix(std::string_view bytes, size_t& drop) {
    drop = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        const Utf8Step step = utf8_step(bytes, at);
        if (step.kind != Utf8Step::character) {
            // A character cut short by the chunk's end waits for the next chunk.
            drop = step.kind == Utf8Step::invalid ? step.length : 0;
            return at;
        }
        at += step.length;
    }
    return at;
}

namespace {

// The whole characters of `bytes`, invalid sequences left out; answers how many bytes that took,
// which leaves only a character still cut short.
size_t whole_characters(std::string_view bytes, std::string& whole) {
    size_t at = 0;
    for (;;) {
        size_t drop;
        const size_t valid = utf8_valid_prefix(bytes.substr(at), drop);
        whole.append(bytes.substr(at, valid));
        // Stepping over the invalid bytes lets the next round start on a fresh character.
        at += valid + drop;
        if (drop == 0) return at;
    }
}

}  // namespace

// Nothing is sent from here: the reader never waits for a view.
void OutputFeed::take(std::string_view clean) {
    carry_.append(clean);
    std::string whole;
    const size_t taken = whole_characters(carry_, whole);
    bool wake;
    bool quiet_news;  // a first output, or one after a told quiet: the quiet watch looks again
    {
        std::lock_guard guard(output_->lock);
        output_->buffer.append(clean);
        // With "é" split as C3 and A9, the first call counts one incomplete byte and queues
        // nothing; the second queues both bytes and sets this to 0.
        output_->incomplete = carry_.size() - taken;
        const auto now = std::chrono::steady_clock::now();
        // The very first output counts even while a resize's redraw period is running.
        const bool alive = !output_->printed || now >= output_->redrawn_until;
        quiet_news = alive && (!output_->printed || output_->quiet_told_at.has_value());
        if (alive) {
            output_->printed = true;
            output_->printed_at = now;
        }
        wake = queue_for_views(*output_, whole);
    }
    carry_.erase(0, taken);
    if (wake) view_sender().wake(output_);
    if (quiet_news) quiet_watch().wake();
}

namespace {

void read_until_stopped(platform::Pty& pty, OutputFeed& feed) {
    CursorQueryFilter queries;
    std::string clean;
    char chunk[chunk_size];
    for (;;) {
        size_t got;
        if (pty.read_chunk(chunk, sizeof chunk, got) != platform::Pty::Read::data) return;
        clean.clear();
        const size_t count = queries.filter(std::string_view(chunk, got), clean);
        for (size_t i = 0; i < count; ++i) {
            if (!pty.write(cursor_at_home)) {
                std::fprintf(stderr, "varnok: the cursor report the console is waiting for\n");
                return;
            }
        }
        if (!clean.empty()) feed.take(clean);
    }
}

}  // namespace

void pump_output(std::shared_ptr<platform::Pty> pty, std::shared_ptr<PaneOutput> output) {
    OutputFeed feed(output);
    read_until_stopped(*pty, feed);
    {
        // Set under the lock, so a waiter cannot check the flag, miss the notification and sleep
        // through it.
        std::lock_guard guard(output->lock);
        output->read_to_end = true;
    }
    output->reader_stopped.notify_all();
}

}  // namespace varnok::host
