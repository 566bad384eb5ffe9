/*
 * Runs one tool call against a server process started just for it, and reads event log text back
 * as JSON. The request is built as text, sent through run_server, and the single reply line is
 * unpacked into a ToolAnswer. Mismatches are recorded as test failures, while JSON that does not
 * parse or lacks a needed member throws.
 */
#include "support/calls.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp::testing {

ToolAnswer call_tool(const EnvList& env, const std::string& tool, const std::string& arguments,
                     const std::string& cwd) {
    // Both strings are spliced in unescaped, so `arguments` must already be valid JSON and `tool`
    // must need no escaping.
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + tool + R"(","arguments":)" +
        arguments + "}}\n";
    const ServerRun run = run_server(request, env, cwd);
    EXPECT_EQ(run.status, 0) << run.err;
    const auto lines = lines_of(run.out);
    if (lines.size() != 1) {
        ADD_FAILURE() << "expected one reply, got: " << run.out;
        return {};
    }
    const Json reply = Json::parse(lines[0]);
    const Json& result = reply.at("result");
    return {result.value("isError", false), result.at("content").at(0).at("text").get<std::string>()};
}

std::vector<Json> logged_events(const std::string& log_text) {
    std::vector<Json> events;
    for (const std::string& line : lines_of(log_text)) {
        const Json parsed = Json::parse(line);
        EXPECT_EQ(parsed.size(), 2u) << line;
        EXPECT_EQ(parsed.begin().key(), "at") << line;
        EXPECT_TRUE(parsed.at("at").is_number_integer()) << line;
        EXPECT_EQ(line, parsed.dump()) << "lines are compact JSON";
        events.push_back(parsed.at("varnok"));
    }
    // Splitting into lines hides whether the last one was ended, so the final line feed is checked
    // on the raw text.
    if (!log_text.empty()) {
        EXPECT_EQ(log_text.back(), '\n');
    }
    return events;
}

}  // namespace varnok::mcp::testing
