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

TEST(SandboxOverrides, AProfileOfItsOwnWithTheStateRootReadOnlyAndEachPathOnce) {
    struct Case {
        const char* what;
        SandboxGrants grants;
        std::string table;
    };
    const Case cases[] = {
        {"nothing granted", {"/s", {}, {}}, R"({"/s" = "read"})"},
        {"grants in order after the state root",
         {"/s", {"/s/work/c1/_scratch", "/r/.git/objects"}, {"/r/.git/worktrees/a/commondir"}},
         R"({"/s" = "read", "/s/work/c1/_scratch" = "write", "/r/.git/objects" = "write", )"
         R"("/r/.git/worktrees/a/commondir" = "read"})"},
        {"read-only wins over writable", {"/s", {"/a", "/a"}, {"/a"}}, R"({"/s" = "read", "/a" = "read"})"},
        {"quotes, backslashes and control characters stay inside the key",
         {"/s", {"/a\"b\\c\nd\x7f"}, {}}, R"({"/s" = "read", "/a\"b\\c\u000ad\u007f" = "write"})"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sandbox_overrides(c.grants),
                  (std::vector<std::string>{R"(default_permissions="varnok-card")",
                                            R"(permissions.varnok-card.extends=":workspace")",
                                            "permissions.varnok-card.filesystem=" + c.table}))
            << c.what;
    }
}

TEST(BaseUrlOverride, OnlyAPassedAndSetAddress) {
    auto& environment = platform::Environment::process();
    environment.set("OPENAI_BASE_URL", "");
    EXPECT_EQ(base_url_override(true), std::nullopt);
    environment.set("OPENAI_BASE_URL", "http://127.0.0.1:9/v1?a=\"b\"");
    EXPECT_EQ(base_url_override(false), std::nullopt);
    EXPECT_EQ(base_url_override(true), R"(openai_base_url="http://127.0.0.1:9/v1?a=\"b\"")");
}

}  // namespace
}  // namespace varnok::host
