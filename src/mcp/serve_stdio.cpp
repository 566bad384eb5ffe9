#include "mcp/serve_stdio.hpp"

#include "mcp/protocol/dispatch.hpp"
#include "mcp/protocol/line_channel.hpp"
#include "mcp/session/context.hpp"
#include "mcp/text/json_text.hpp"
#include "mcp/text/unicode_text.hpp"
#include "platform/environment.hpp"

#include <signal.h>
#include <unistd.h>

namespace varnok::mcp {
namespace {

// The reply to one line, or nothing for a blank line or a request that wants none.
std::optional<Json> reply_to(const McpContext& context, const InputLine& line) {
    if (line.too_long) return parse_error_reply("request line longer than " + std::to_string(longest_line) + " bytes");
    const std::string_view trimmed = trim_white_space(line.text);
    if (trimmed.empty()) return std::nullopt;
    auto request = parse_json(trimmed);
    if (!request) return parse_error_reply(request.error());
    return handle_request(context, *request);
}

}  // namespace

Result<void> serve_lines(const McpContext& context, int in, int out) {
    LineReader input(in);
    for (;;) {
        auto line = input.next_line();
        if (!line) return line.failure();
        if (!*line) return {};
        auto reply = reply_to(context, **line);
        if (!reply) continue;
        auto written = write_all(out, compact_json(*reply) + "\n");
        if (!written) return written;
    }
}

Result<void> serve_stdio() {
    auto context = mcp_context(platform::Environment::process());
    if (!context) return context.failure();
    // A client that goes away must end the loop with a write error, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    return serve_lines(*context, STDIN_FILENO, STDOUT_FILENO);
}

}  // namespace varnok::mcp
