#pragma once
// What a proposing tool filed: the receipt it answered and the "propose" line it
// appended to the assistant's log, checked against each other.

#include "support/calls.hpp"
#include "support/state_root.hpp"

#include <string>

namespace varnok::mcp::testing {

struct Filed {
    std::string tool;
    std::string args;   // compact JSON text
    std::string asked;  // the receipt's summary
    Json receipt;
};

// The last line of the assistant's log, which must be the proposal of the
// receipt in `answer`: {"type":"propose","id":<receipt's id>,"tool","args"}.
Filed filed_proposal(const StateRoot& root, const ToolAnswer& answer);

// The number of lines in the assistant's log.
size_t assistant_log_lines(const StateRoot& root);

}  // namespace varnok::mcp::testing
