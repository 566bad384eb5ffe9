// git_run: which command lines it refuses, and what it runs.

#include "fake_programs.hpp"
#include "host/processes/git_allow_list.hpp"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

using Strings = std::vector<std::string>;

TEST(GitAllowList, RefusesAndAllowsAsTheTableSays) {
    struct Case {
        Strings args;
        std::string refusal;  // empty: allowed
    };
    const std::vector<Case> cases = {
        {{}, "git is not given an empty command"},
        {{"--no-optional-locks"}, "git is not given an empty command"},
        {{"--no-optional-locks", "status"}, ""},
        {{"-c", "core.pager=x", "status"}, "git is not given -c"},
        {{"gc"}, "git gc is not one the app runs"},
        {{"Status"}, "git Status is not one the app runs"},
        {{"fetch", "origin", "--upload-pack=evil"}, "git is not given --upload-pack=evil"},
        {{"fetch", "--upload-pa=evil"}, "git is not given --upload-pa=evil"},
        {{"push", "--receive-pack", "x"}, "git is not given --receive-pack"},
        {{"rebase", "-x", "make"}, "git is not given -x"},
        {{"rebase", "--exec=make"}, "git is not given --exec=make"},
        {{"init", "--template=/t"}, "git is not given --template=/t"},
        {{"ls-files", "-xfoo"}, ""},
        {{"diff", "--output=/etc/x"}, "git is not given --output=/etc/x"},
        {{"diff", "--output", "/etc/x"}, "git is not given --output"},
        {{"diff", "--no-index", "--", "/dev/null", "f"}, ""},
        {{"ls-files", "--others", "--exclude-standard"}, ""},
        {{"config", "user.name"}, ""},
        {{"config", "user.name", "me"}, "git config only reads here"},
        {{"config", "--get", "user.name"}, "git config only reads here"},
        {{"config", "-e"}, "git is not given -e"},
        {{"config", "--edit"}, "git is not given --edit"},
        {{"config", "--exec", "a", "b"}, "git is not given --exec"},
        {{"show", "-e"}, ""},
    };
    for (const auto& c : cases) {
        auto checked = host::check_git_arguments(c.args);
        EXPECT_EQ(checked.ok() ? std::string() : checked.error(), c.refusal) << ::testing::PrintToString(c.args);
    }
}

TEST(GitRun, RunsGitInTheDirectoryWithTheArgumentsAsGiven) {
    FakePrograms fakes{"git"};
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "echo out; echo err >&2; exit 5"}}));
    auto reply = app.call("git_run", {{"dir", "/some/repo"}, {"args", Strings{"--no-optional-locks", "status"}}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, (Json{{"code", 5}, {"stdout", "out\n"}, {"stderr", "err\n"}}));
    EXPECT_EQ(*fakes.arguments("git", "run"), (Strings{"-C", "/some/repo", "--no-optional-locks", "status"}));
    EXPECT_EQ(app.call("git_run", {{"dir", "/r"}, {"args", Strings{"gc"}}}).error, "git gc is not one the app runs");
}

TEST(GitRun, AMissingDirectoryIsGitsOwnAnswer) {
    AppUnderTest app;
    auto reply = app.call("git_run", {{"dir", "/no/such/dir"}, {"args", Strings{"status"}}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_NE(reply.value["code"], 0);
    EXPECT_NE(reply.value["stderr"].get<std::string>().find("/no/such/dir"), std::string::npos);
}

}  // namespace
}  // namespace varnok::testing
