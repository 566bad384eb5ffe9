// versions: the programs' versions and sign-in states, PATH and the machine.

#include "fake_programs.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace varnok::testing {
namespace {

TEST(Versions, ReportsVersionsSignInsAndTheMachineInOrder) {
    FakePrograms fakes{"claude", "codex"};
    AppUnderTest app(fakes.app_options());
    auto reply = app.call("versions", {{"readopt", false}, {"login", true}});
    ASSERT_TRUE(reply.ok) << reply.error;
    const Json& answer = reply.value;
    // The keys are gathered into an array because the comparison then covers their order too: a
    // missing, added or moved key fails. This needs a Json type that keeps insertion order.
    Json keys = Json::array();
    for (auto& [key, value] : answer.items()) keys.push_back(key);
    EXPECT_EQ(keys, Json::array({"tmux", "tmuxPath", "git", "claude", "codex", "path", "unanswered", "os", "installer",
                                 "claudeLoggedIn", "codexLoggedIn"}));
    EXPECT_EQ(answer["tmux"], nullptr);
    EXPECT_EQ(answer["tmuxPath"], nullptr);
    // git is not among the fakes, so the machine's own git answers and only the start of its text
    // is predictable.
    EXPECT_TRUE(answer["git"].get<std::string>().starts_with("git version"));
    EXPECT_EQ(answer["claude"], "claude 1.2.3\n");
    EXPECT_EQ(answer["codex"], "codex 1.2.3\n");
    // The folder of the fakes has to come first on PATH, or an installed claude or codex would be
    // found instead.
    EXPECT_TRUE(answer["path"].get<std::string>().starts_with(fakes.bin() + ":"));
    EXPECT_EQ(answer["unanswered"], nullptr);
    EXPECT_EQ(answer["os"], "linux");
    // Holds only on a machine where the app settles on apt, so the test depends on the
    // distribution it runs on.
    EXPECT_EQ(answer["installer"], "apt");
    EXPECT_EQ(answer["claudeLoggedIn"], nullptr);  // "exit 0" printed no JSON
    EXPECT_EQ(answer["codexLoggedIn"], true);
}

// The two sign-in states are read differently. For claude the boolean loggedIn in the printed JSON
// decides, whatever the exit code; for codex the exit code decides, with 0 as true, 1 as false and
// 2 as unknown. The second row shows both: it prints true and exits with 2, which gives true for
// claude and null for codex.
TEST(Versions, SignInStatesAndMissingPrograms) {
    struct Case {
        std::string login;  // what both sign-in probes do
        // When false, both states have to be null even though the probe would have reported a
        // sign-in.
        bool asked;
        Json claude;
        Json codex;
    };
    const std::vector<Case> cases = {
        {R"(echo '{"loggedIn":false}'; exit 1)", true, false, false},
        {R"(echo '{"loggedIn":true}'; exit 2)", true, true, nullptr},
        {R"(echo '{"loggedIn":"yes"}')", true, nullptr, true},
        {R"(echo '{"loggedIn":true}')", false, nullptr, nullptr},
    };
    FakePrograms fakes{"claude", "codex"};
    for (const auto& c : cases) {
        AppUnderTest app(fakes.app_options({{"FAKE_LOGIN", c.login}}));
        auto answer = app.call("versions", {{"readopt", false}, {"login", c.asked}}).value;
        EXPECT_EQ(answer["claudeLoggedIn"], c.claude) << c.login;
        EXPECT_EQ(answer["codexLoggedIn"], c.codex) << c.login;
    }

    // Failing version commands stop the sign-in probes too. In the first test the same fakes,
    // without FAKE_LOGIN, gave true for codex, so null here shows that the probe was left out and
    // not that it failed.
    AppUnderTest broken(fakes.app_options({{"FAKE_VERSION", "exit 1"}}));
    auto answer = broken.call("versions", {{"readopt", false}, {"login", true}}).value;
    EXPECT_EQ(answer["claude"], nullptr);
    EXPECT_EQ(answer["claudeLoggedIn"], nullptr);  // no probe without a version
    EXPECT_EQ(answer["codexLoggedIn"], nullptr);
}

TEST(Versions, ReadoptionTakesUpTheLoginShellsPathOrRecordsItUnanswered) {
    TempDir shells;
    // The noise before the marks stands for what start-up files print; just the text between the
    // marks may be taken as the PATH.
    write_file(shells / "good", "#!/bin/sh\necho noise; printf '<varnok-path>/login/bin:/usr/bin</varnok-path>'\n", 0755);
    write_file(shells / "bad", "#!/bin/sh\nexit 1\n", 0755);

    AppUnderTest good(options_with_env({{"SHELL", shells / "good"}}));
    auto answer = good.call("versions", {{"readopt", true}, {"login", false}}).value;
    EXPECT_EQ(answer["unanswered"], nullptr);
    // The leading colon matters: the shell's folder is added behind entries that are already
    // there, not put first.
    EXPECT_NE(answer["path"].get<std::string>().find(":/login/bin"), std::string::npos);

    AppUnderTest bad(options_with_env({{"SHELL", shells / "bad"}}));
    answer = bad.call("versions", {{"readopt", true}, {"login", false}}).value;
    // The shell ended by itself with an error, so it is recorded as unanswered but not as timed
    // out.
    EXPECT_EQ(answer["unanswered"], (Json{{"shell", shells / "bad"}, {"timedOut", false}}));
}


// Where people's shells set PATH up: each folder is found at start-up, without "Check again".
TEST(Versions, StartUpTakesUpThePathOfTheLoginShellsFiles) {
    // Debian's own ~/.profile: it reads ~/.bashrc, which stops at once unless the shell is interactive.
    const std::string skeleton_profile = "if [ -n \"$BASH_VERSION\" ] && [ -f \"$HOME/.bashrc\" ]; then . \"$HOME/.bashrc\"; fi\n";
    // Returns early unless $- contains i, so lines after it take effect just in an interactive
    // shell. The greeting is output that must not end up in the PATH.
    const std::string interactive_guard = "case $- in *i*) ;; *) return;; esac\necho 'Welcome back'\n";
    struct Case {
        std::string name;
        std::string shell;
        std::map<std::string, std::string> files;  // below HOME
        std::string folder;                        // below HOME, where the agent lies
    };
    // Each row sets PATH in another place. In the last one .bashrc sets NVM_DIR to $HOME/.nvm and
    // sources nvm.sh, which puts $HOME/.nvm/versions/node/v22.12.0/bin first. The zshrc row needs
    // zsh at /usr/bin/zsh.
    const std::vector<Case> cases = {
        {"profile", "/bin/bash", {{".profile", "PATH=\"$HOME/from-profile:$PATH\"\n"}}, "from-profile"},
        {"bashrc behind the interactive guard", "/bin/bash",
         {{".profile", skeleton_profile}, {".bashrc", interactive_guard + "PATH=\"$HOME/from-bashrc:$PATH\"\n"}},
         "from-bashrc"},
        {"zshrc", "/usr/bin/zsh", {{".zshrc", "path+=(\"$HOME/from-zshrc\")\n"}}, "from-zshrc"},
        {"a version manager loaded by bashrc", "/bin/bash",
         {{".profile", skeleton_profile},
          {".bashrc", interactive_guard + "export NVM_DIR=\"$HOME/.nvm\"\n[ -s \"$NVM_DIR/nvm.sh\" ] && \\. \"$NVM_DIR/nvm.sh\"\n"},
          {".nvm/nvm.sh", "PATH=\"$NVM_DIR/versions/node/v22.12.0/bin:$PATH\"\n"}},
         ".nvm/versions/node/v22.12.0/bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir home;
        for (const auto& [name, text] : c.files) {
            // A name may contain folders, as .nvm/nvm.sh does, and these have to exist before the
            // file can be written.
            std::filesystem::create_directories(std::filesystem::path(home / name).parent_path());
            write_file(home / name, text, 0644);
        }
        std::filesystem::create_directories(home / c.folder);
        // A claude that exists in this folder alone, with a version of its own, proves that the
        // folder is searched and not merely listed in the path.
        write_file(home / (c.folder + "/claude"), "#!/bin/sh\necho 'claude 9.9.9'\n", 0755);

        AppUnderTest app(options_with_env({{"HOME", home.path()}, {"SHELL", c.shell}}));
        // With readopt false the call itself asks no shell, so the folder can only have come from
        // start-up.
        auto answer = app.call("versions", {{"readopt", false}, {"login", false}}).value;
        EXPECT_EQ(answer["unanswered"], nullptr);
        EXPECT_EQ(answer["claude"], "claude 9.9.9\n");
        EXPECT_NE(answer["path"].get<std::string>().find(home / c.folder), std::string::npos);
    }
}

}  // namespace
}  // namespace varnok::testing
