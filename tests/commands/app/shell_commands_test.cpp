#include "support/app_under_test.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

const std::vector<std::string> billing_variables = {
    "ANTHROPIC_API_KEY", "ANTHROPIC_AUTH_TOKEN", "ANTHROPIC_BASE_URL", "CLAUDE_CODE_USE_BEDROCK",
    "CLAUDE_CODE_USE_VERTEX", "OPENAI_API_KEY", "CODEX_API_KEY", "CODEX_ACCESS_TOKEN", "OPENAI_BASE_URL"};

void expect_ok(const Reply& reply, const Json& expected, const std::string& what) {
    ASSERT_TRUE(reply.ok) << what << ": " << reply.error;
    EXPECT_EQ(reply.value.dump(), expected.dump()) << what;
}

void expect_error(const Reply& reply, const std::string& expected, const std::string& what) {
    ASSERT_FALSE(reply.ok) << what << " answered " << reply.value.dump();
    EXPECT_EQ(reply.error, expected) << what;
}

TEST(ShellCommands, AnswerFactsAboutTheApplication) {
    AppOptions options;
    options.unset = billing_variables;
    options.env = {{"ANTHROPIC_API_KEY", ""}, {"OPENAI_BASE_URL", "http://127.0.0.1:1"}, {"CODEX_API_KEY", "x"}};
    AppUnderTest app(options);

    expect_ok(app.call("owns_agents", {{"anything", 1}}), true, "owns_agents");
    expect_ok(app.call("dock_hide", {{"anything", 1}}), nullptr, "dock_hide");
    expect_ok(app.call("bundle_kind"), nullptr, "bundle_kind of an unpackaged build");
    expect_ok(app.call("billing_env"), Json::array({"CODEX_API_KEY", "OPENAI_BASE_URL"}), "billing_env");
    expect_ok(app.call("mcp_server"), std::filesystem::canonical(varnok_binary()).native(), "mcp_server");
    expect_ok(app.call("varnok_home"), std::filesystem::canonical(app.state_root()).native(), "varnok_home");

    auto os = app.call("machine_os");
    ASSERT_TRUE(os.ok);
    std::vector<std::string> keys;
    for (const auto& [key, value] : os.value.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "version", "arch"}));
    EXPECT_EQ(os.value["arch"], "x86_64");
    EXPECT_TRUE(std::regex_match(os.value["version"].get<std::string>(), std::regex(R"(\d+\.\d+\.\d+)")));
}

TEST(ShellCommands, UnknownNamesAndBadArgumentsGetTheDispatchersTexts) {
    AppUnderTest app;
    expect_error(app.call("Owns_agents"), "Command Owns_agents not found", "case differs");
    expect_error(app.call("owns_agents "), "Command owns_agents  not found", "trailing blank");
    expect_error(app.call("allow_dir"), "invalid args `path` for command `allow_dir`: command allow_dir missing required key path",
                 "missing key");
    expect_error(app.call("allow_dir", {{"path", false}}),
                 "invalid args `path` for command `allow_dir`: invalid type: boolean `false`, expected a string",
                 "wrong type");
}

TEST(ShellCommands, AllowDirGrantsOnlyARealDirectoryBelowTheHome) {
    AppUnderTest app;
    const std::string repo = app.scratch() / "repo/.git";
    std::filesystem::create_directories(repo);
    write_file(app.scratch() / "file", "x");

    expect_ok(app.call("allow_dir", {{"path", repo}}), nullptr, "a repository's .git");
    expect_ok(app.call("allow_dir", {{"path", repo}}), nullptr, "the same again");
    expect_ok(app.call("allow_dir", {{"path", repo + "/../.git/."}}), nullptr, "the same, unnormalised");

    const struct {
        std::string path;
        std::string error;
    } refusals[] = {
        {"repo/.git", "not an absolute path: repo/.git"},
        {app.scratch() / "missing", "not a directory: " + app.scratch() / "missing"},
        {app.scratch() / "file", "not a directory: " + app.scratch() / "file"},
        {"/", "too wide a directory to allow: /"},
        {"/tmp/..", "too wide a directory to allow: /tmp/.."},
        {app.home(), "too wide a directory to allow: " + app.home()},
        {app.home() + "/", "too wide a directory to allow: " + app.home() + "/"},
    };
    for (const auto& refusal : refusals) expect_error(app.call("allow_dir", {{"path", refusal.path}}), refusal.error, refusal.path);
}

TEST(ShellCommands, VarnokHomeCreatesAMissingOverride) {
    AppUnderTest probe;
    const std::string root = probe.scratch() / "not/yet/there";
    AppOptions options;
    options.env = {{"VARNOK_HOME", root}};
    AppUnderTest app(options);
    expect_ok(app.call("varnok_home"), root, "varnok_home");
    struct stat status;
    EXPECT_EQ(stat(root.c_str(), &status), 0);
}

}  // namespace
}  // namespace varnok::testing
