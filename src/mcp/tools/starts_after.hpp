#pragma once
// The cards that wait for a card, directly or through a chain of "startsAfter":
// a card may not be made to start after any of them, or the chain would close
// into a loop that never starts.

#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <set>
#include <string>

namespace varnok::mcp {

// The card's own id and the ids of every card that starts after it.
Result<std::set<std::string>> cards_starting_after(const McpContext& context, const std::string& id);

}  // namespace varnok::mcp
