#pragma once
// A first message too long for the agent's command line: it is written into
// the card's scratch folder, which both agents may read, and the line carries
// a short message that tells the agent to read that file.

#include "base/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnok::host {

// The shell line runs as one argument of the shell, and Linux takes no argument
// over 128 KiB (MAX_ARG_STRLEN); the agent then gets the message as one argument
// of its own. Half of that leaves room for the rest of the line (paths, Codex's
// overrides) and needs no count of them.
inline constexpr std::size_t longest_inline_prompt = 64 * 1024;

// Whether the message, quoted as the line carries it, stays within the limit.
bool fits_command_line(std::string_view prompt);

// Writes the message into the card's scratch folder below the state root
// (mode 0600, never through a link the agent may have put there) and answers
// the message that sends the agent to it. Ids are checked by the caller.
Result<std::string> prompt_by_file(const std::string& root, std::string_view project, std::string_view card,
                                   std::string_view prompt);

}  // namespace varnok::host
