#pragma once
// The server's only writer: one line appended to the session's own event log per
// event. The desktop application tails the log and applies the lines.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <string>
#include <string_view>

namespace varnok::mcp {

// Carried by the answer of every tool that files an event.
inline constexpr std::string_view LOG_PICKUP_NOTE =
    "The app picks it up from the log. Nothing here can tell you when it does, or whether it already has.";

// The session's own log: the card's log for a card's session, "assistant.jsonl"
// for the assistant and for a session without a card. Fails when the card id
// cannot be a file name or the session knows no project.
Result<std::string> own_log_path(const McpContext& context);

// Appends {"at": <Unix seconds>, "varnok": event} and a line feed with one write.
Result<void> file_event(const McpContext& context, const Json& event);

// The first eight hexadecimal digits of a random version-4 UUID.
std::string new_id();

// Files {"type":"propose","id","tool","args"} and answers the receipt at once.
Result<Json> file_proposal(const McpContext& context, std::string_view tool, const Json& args,
                           std::string_view asked);

}  // namespace varnok::mcp
