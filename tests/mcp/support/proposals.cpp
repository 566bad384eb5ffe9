/*
 * Checks a proposing tool's receipt against the newest event in the assistant's log and returns
 * both sides as a Filed.
 */
#include "support/proposals.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp::testing {

Filed filed_proposal(const StateRoot& root, const ToolAnswer& answer) {
    EXPECT_FALSE(answer.is_error) << answer.text;
    // The text of an error answer need not be JSON, so it is not parsed.
    if (answer.is_error) return {};
    const Json receipt = Json::parse(answer.text);
    EXPECT_EQ(receipt.at("status"), "waiting for the human");
    const std::vector<Json> events = logged_events(root.log("assistant"));
    if (events.empty()) {
        ADD_FAILURE() << "nothing was filed";
        return {};
    }
    const Json& event = events.back();
    std::vector<std::string> keys;
    for (const auto& [key, value] : event.items()) keys.push_back(key);
    // The keys are compared as a list, so their order counts as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"type", "id", "tool", "args"}));
    EXPECT_EQ(event.at("type"), "propose");
    EXPECT_EQ(event.at("id"), receipt.at("proposal"));
    return {event.at("tool"), event.at("args").dump(), receipt.at("asked"), receipt};
}

// Counting before and after a call shows whether it filed anything.
size_t assistant_log_lines(const StateRoot& root) { return lines_of(root.log("assistant")).size(); }

}  // namespace varnok::mcp::testing
