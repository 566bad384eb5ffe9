// A pane's output as the programs in it write it, read in chunks of any size: the cursor queries
// answered and taken out, the buffer trimmed, the text whole for the views, and the capture's
// cleaning of escapes and controls; and text pasted into an agent's terminal.
// The input's first byte sets the chunk size (1 to 64 bytes), the rest is the output.

#include "base/utf8.hpp"
#include "host/sessions/bracketed_paste.hpp"
#include "host/sessions/capture_text.hpp"
#include "host/sessions/escape_sequences.hpp"
#include "host/sessions/output_buffer.hpp"
#include "host/sessions/output_pipeline.hpp"
#include "support/fuzz_input.hpp"

#include <cstdlib>

namespace {

using namespace varnok;
using namespace varnok::host;

void require(bool holds) {
    if (!holds) std::abort();
}

// The queries are found whatever the chunks: read in pieces, the text and count are those of one read.
void check_query_filter(std::string_view output, size_t chunk) {
    CursorQueryFilter whole_filter;
    std::string whole;
    const size_t whole_queries = whole_filter.filter(output, whole);
    CursorQueryFilter chunked_filter;
    std::string chunked;
    size_t chunked_queries = 0;
    for (size_t at = 0; at < output.size(); at += chunk) chunked_queries += chunked_filter.filter(output.substr(at, chunk), chunked);
    require(chunked == whole && chunked_queries == whole_queries);
}

// The text is handed on in whole characters, whatever the chunks cut.
void check_feed(std::string_view output, size_t chunk) {
    auto pane = std::make_shared<PaneOutput>();
    OutputFeed feed(pane);
    for (size_t at = 0; at < output.size(); at += chunk) feed.take(output.substr(at, chunk));
    require(pane->incomplete < 4 && pane->buffer.bytes() == output.substr(output.size() - pane->buffer.size()));
}

void check_capture(std::string_view output, size_t chunk) {
    OutputBuffer buffer(512);
    for (size_t at = 0; at < output.size(); at += chunk) buffer.append(output.substr(at, chunk));
    require(buffer.bytes().size() <= output.size());
    const std::string clean = clean_capture(utf8_lossy(buffer.bytes()));
    require(is_valid_utf8(clean));
    for (const unsigned char c : clean) require(c >= 0x20 ? c != 0x7F : c == '\t' || c == '\n');
    for (size_t at = output.find('\x1b'); at != std::string_view::npos; at = output.find('\x1b', at + 1)) {
        const size_t end = escape_sequence_end(output, at);
        require(end == std::string::npos || (end > at && end <= output.size()));
    }
}

void check_paste(std::string_view text) {
    const std::string safe = paste_safe(text);
    require(safe.find("\x1b[200~") == std::string::npos && safe.find("\x1b[201~") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const size_t chunk = 1 + data[0] % 64;
    const std::string_view output = fuzzing::as_text(data + 1, size - 1);
    check_query_filter(output, chunk);
    check_feed(output, chunk);
    check_capture(output, chunk);
    check_paste(output);
    return 0;
}
