#include "host/sessions/output_pipeline.hpp"

#include <cstdio>

namespace varnok::host {
namespace {

constexpr std::string_view cursor_query = "\x1b[6n";
constexpr std::string_view cursor_at_home = "\x1b[1;1R";
constexpr size_t chunk_size = 8192;

// Length of the valid character at `at`; 0 when invalid (`bad`: how many
// bytes to drop) or cut short by the end (`bad` 0).
size_t character_length(std::string_view bytes, size_t at, size_t& bad) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    bad = 1;
    if (lead < 0x80) return 1;
    size_t length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if (at + i >= bytes.size()) {
            bad = 0;
            return 0;
        }
        const unsigned char next = byte(at + i);
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) {
            bad = i;
            return 0;
        }
    }
    return length;
}

}  // namespace

size_t CursorQueryFilter::filter(std::string_view bytes, std::string& clean) {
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
            clean.push_back('\x1b');
            at = esc + 1;
        }
    }
    pending_.erase(0, at);
    return queries;
}

size_t utf8_valid_prefix(std::string_view bytes, size_t& drop) {
    drop = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t bad;
        const size_t length = character_length(bytes, at, bad);
        if (length == 0) {
            drop = bad;
            return at;
        }
        at += length;
    }
    return at;
}

void emit_to_views(std::vector<View>& views, const std::string& text) {
    const Json payload(text);
    std::erase_if(views, [&](const View& view) {
        const std::string name = "pty:" + view.id;
        if (!app::is_valid_event_name(name)) return true;
        view.emitter->emit(name, payload);
        return false;
    });
}

void OutputFeed::take(std::string_view clean) {
    carry_.append(clean);
    size_t drop;
    const size_t valid = utf8_valid_prefix(carry_, drop);
    {
        std::lock_guard guard(output_->lock);
        output_->bytes += clean.size();
        output_->buffer.append(clean);
        if (valid > 0 && !output_->views.empty()) emit_to_views(output_->views, carry_.substr(0, valid));
    }
    carry_.erase(0, valid + drop);
}

void pump_output(std::shared_ptr<platform::Pty> pty, std::shared_ptr<PaneOutput> output) {
    CursorQueryFilter queries;
    OutputFeed feed(std::move(output));
    std::string clean;
    char chunk[chunk_size];
    for (;;) {
        size_t got;
        if (pty->read_chunk(chunk, sizeof chunk, got) != platform::Pty::Read::data) return;
        clean.clear();
        const size_t count = queries.filter(std::string_view(chunk, got), clean);
        for (size_t i = 0; i < count; ++i) {
            if (!pty->write(cursor_at_home)) {
                std::fprintf(stderr, "varnok: the cursor report the console is waiting for\n");
                return;
            }
        }
        if (!clean.empty()) feed.take(clean);
    }
}

}  // namespace varnok::host
