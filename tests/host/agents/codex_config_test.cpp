// Configuration overrides handed to Codex on its command line.

#include "host/agents/codex_config.hpp"

#include <gtest/gtest.h>

namespace varnok::host {
namespace {

TEST(ConfigEscape, EscapesBackslashQuoteLineFeedAndTab) {
    EXPECT_EQ(config_escape("a\"b\\\n"), "\"a\\\"b\\\\\\n\"");
    EXPECT_EQ(config_escape("\t\r"), "\"\\t\r\"");
}

TEST(McpEnvOverrides, SortByteWiseAndReportTheFirstBadNameInThatOrder) {
    struct Case {
        const char* what;
        platform::EnvChanges env;
        std::vector<std::string> overrides;
        std::string refusal;  // empty: none
    };
    const Case cases[] = {
        {"none", {}, {}, ""},
        {"byte order, capitals first",
         {{"b", "2"}, {"B", "1"}, {"_a", "\"x\""}},
         {"mcp_servers.varnok.env.B=\"1\"", "mcp_servers.varnok.env._a=\"\\\"x\\\"\"", "mcp_servers.varnok.env.b=\"2\""},
         ""},
        {"the first bad name once sorted", {{"Z=1", "a"}, {"A B", "b"}, {"OK", "c"}}, {}, "not an environment variable name: A B"},
    };
    for (const auto& c : cases) {
        auto overrides = mcp_env_overrides(c.env);
        if (c.refusal.empty()) {
            ASSERT_TRUE(overrides.ok()) << c.what << ": " << overrides.error();
            EXPECT_EQ(*overrides, c.overrides) << c.what;
        } else {
            ASSERT_FALSE(overrides.ok()) << c.what;
            EXPECT_EQ(overrides.error(), c.refusal) << c.what;
        }
    }
}

}  // namespace
}  // namespace varnok::host
