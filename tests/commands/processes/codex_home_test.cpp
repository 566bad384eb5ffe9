// The Codex home commands: the sign-in link and the model list.

#include "fake_programs.hpp"
#include "host/processes/prerequisite_probes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace varnok::testing {
namespace {

// The home decides where the link goes under the state root: codex for card, codex-action for
// action, projects/p1/codex for the assistant of project p1. read_symlink gives the stored target
// without following it, so the checks need no auth.json at the source.
TEST(CodexLinkAuth, LinksTheUsersSignInIntoEachHome) {
    AppUnderTest app;
    const fs::path source = fs::path(app.home()) / ".codex" / "auth.json";
    const fs::path card_link = fs::path(app.state_root()) / "codex" / "auth.json";

    ASSERT_TRUE(app.call("codex_link_auth", {{"home", "card"}, {"project", nullptr}}).ok);
    EXPECT_EQ(fs::read_symlink(card_link), source);  // also before the user signs in
    // This call finds the first one's link in place and leaves the project out altogether: both
    // are accepted.
    ASSERT_TRUE(app.call("codex_link_auth", {{"home", "card"}}).ok);
    EXPECT_EQ(fs::read_symlink(card_link), source);

    // A plain file where the link belongs gives way to it.
    const fs::path action_link = fs::path(app.state_root()) / "codex-action" / "auth.json";
    fs::create_directories(action_link.parent_path());
    write_file(action_link, "{}");
    ASSERT_TRUE(app.call("codex_link_auth", {{"home", "action"}}).ok);
    EXPECT_EQ(fs::read_symlink(action_link), source);

    // So does a link that points somewhere else.
    const fs::path assistant_link = fs::path(app.state_root()) / "projects" / "p1" / "codex" / "auth.json";
    fs::create_directories(assistant_link.parent_path());
    fs::create_symlink("/elsewhere", assistant_link);
    ASSERT_TRUE(app.call("codex_link_auth", {{"home", "assistant"}, {"project", "p1"}}).ok);
    EXPECT_EQ(fs::read_symlink(assistant_link), source);
}

TEST(CodexLinkAuth, Refusals) {
    AppUnderTest app;
    EXPECT_EQ(app.call("codex_link_auth", {{"home", "assistant"}, {"project", nullptr}}).error,
              "the assistant's Codex home needs a project");
    EXPECT_EQ(app.call("codex_link_auth", {{"home", "assistant"}, {"project", "../x"}}).error, "not a project id: ../x");
    EXPECT_EQ(app.call("codex_link_auth", {{"home", "Card"}}).error, "no Codex home called Card");

    // create_directories makes auth.json itself a directory. Unlike a file or a link, it is not
    // replaced: the call fails with the path and the system's error.
    const fs::path link = fs::path(app.state_root()) / "codex" / "auth.json";
    fs::create_directories(link);
    EXPECT_EQ(app.call("codex_link_auth", {{"home", "card"}}).error,
              link.native() + ": Is a directory (os error 21)");
}

TEST(CodexModels, AnswersWhatCodexPrintsOrNull) {
    FakePrograms fakes{"codex"};
    // The shell expands $CODEX_HOME when the fake runs, so the reply shows which home the app gave
    // it. The newline of echo stays, as the output is passed on as text.
    AppUnderTest app(fakes.app_options({{"FAKE_MODELS", R"(echo "{\"home\":\"$CODEX_HOME\"}")"}}));
    auto reply = app.call("codex_models");
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, "{\"home\":\"" + app.state_root() + "/codex\"}\n");

    // What was printed before a failing exit is dropped: the answer is null, not "partial".
    AppUnderTest failing(fakes.app_options({{"FAKE_MODELS", "echo partial; exit 1"}}));
    EXPECT_EQ(failing.call("codex_models").value, nullptr);
    AppUnderTest missing;
    EXPECT_EQ(missing.call("codex_models").value, nullptr);
}

TEST(CodexModels, ACodexThatNeverAnswersIsEndedAtTheProbeLimit) {
    FakePrograms fakes{"codex"};
    // A whole JSON line comes out before the hang, so the null below shows that output from a run
    // cut short is not used.
    AppUnderTest app(fakes.app_options({{"FAKE_MODELS", "echo '{\"models\":[]}'; exec sleep 600"}}));
    // The call is given 20 seconds more than the probe, so that the app's own limit runs out
    // first.
    auto reply = app.call("codex_models", Json::object(), host::probe_time_limit + std::chrono::seconds(20));
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, nullptr);
}

}  // namespace
}  // namespace varnok::testing
