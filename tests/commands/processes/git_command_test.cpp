// git_run: which command lines it refuses, and what it runs.

#include "fake_programs.hpp"
#include "host/processes/git_allow_list.hpp"
#include "loopback_listener.hpp"
#include "support/process_tree.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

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
        {{"--no-optional-locks", "status"}, "git is not given --no-optional-locks"},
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
        // Letters of a cluster are options until one takes a value, as git reads them.
        {{"rebase", "-xmake", "main"}, "git is not given -xmake"},
        {{"rebase", "-kxmake", "main"}, "git is not given -kxmake"},
        {{"rebase", "-kx", "make", "main"}, "git is not given -kx"},
        {{"rebase", "-sx", "main"}, ""},  // the strategy "x"
        {{"rebase", "-Xours", "main"}, ""},
        {{"config", "-ze"}, "git is not given -ze"},
        {{"config", "-fe"}, ""},  // the file "e"
        {{"commit", "-tmsg.txt"}, "git is not given -tmsg.txt"},
        {{"commit", "-atmsg.txt"}, "git is not given -atmsg.txt"},
        {{"commit", "-mfix the tests"}, ""},
        {{"commit", "-am", "fix"}, ""},
    };
    for (const auto& c : cases) {
        auto checked = host::check_git_arguments(c.args);
        EXPECT_EQ(checked.ok() ? std::string() : checked.error(), c.refusal) << ::testing::PrintToString(c.args);
    }
}

TEST(GitRun, RunsGitInTheDirectoryWithTheArgumentsAsGiven) {
    FakePrograms fakes{"git"};
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "echo out; echo err >&2; exit 5"}}));
    auto reply = app.call("git_run", {{"dir", "/some/repo"}, {"args", Strings{"status", "--porcelain"}}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value, (Json{{"code", 5}, {"stdout", "out\n"}, {"stderr", "err\n"}}));
    EXPECT_EQ(*fakes.arguments("git", "run"), (Strings{"-C", "/some/repo", "status", "--porcelain"}));
    EXPECT_EQ(app.call("git_run", {{"dir", "/r"}, {"args", Strings{"gc"}}}).error, "git gc is not one the app runs");
}

// A change of 100 MB once made a 108 MB answer: git's output stops at 32 MiB, and the answer fails saying so.
TEST(GitRun, OutputPastTheAnswersLimitEndsGitAndTheAnswerSaysSo) {
    FakePrograms fakes{"git"};
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "head -c 34000000 /dev/zero | tr '\\0' x; exit 0"}}));
    // Some 32 MiB through a pipe, which a sanitized build on a machine under full load took minutes to read.
    auto reply = app.call("git_run", {{"dir", "/some/repo"}, {"args", Strings{"diff"}}}, 600s);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value["stdout"].get<std::string>().size(), size_t{32} << 20);
    EXPECT_NE(reply.value["code"], 0);
    EXPECT_EQ(reply.value["stderr"],
              "\nVarnok read 32 MiB of git's output, more than the app takes in one answer, and ended git there.");
}

// A repository with two commits and an identity of its own.
struct Repository {
    TempDir dir;
    Repository() {
        const std::string git = "git -C " + dir.path() + " ";
        const std::string setup = git + "init -q -b main && " + git + "config user.name t && " + git +
                                  "config user.email t@t && echo a > " + (dir / "a") + " && " + git + "add a && " +
                                  git + "commit -qm one && echo b > " + (dir / "a") + " && " + git +
                                  "commit -qam two";
        EXPECT_EQ(std::system(setup.c_str()), 0);
    }
};

// An HTTP server that wants a login for everything.
class LoginServer {
public:
    LoginServer() : listener_(listen_on_loopback()) { thread_ = std::thread([this] { serve(); }); }
    ~LoginServer() {
        shutdown(listener_.fd, SHUT_RDWR);
        thread_.join();
        close(listener_.fd);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(listener_.port) + "/repo.git"; }

private:
    void serve() {
        for (int client; (client = accept(listener_.fd, nullptr, nullptr)) >= 0; close(client)) {
            std::string request;
            char buffer[4096];
            for (ssize_t n; request.find("\r\n\r\n") == std::string::npos && (n = read(client, buffer, sizeof buffer)) > 0;) {
                request.append(buffer, static_cast<size_t>(n));
            }
            const std::string answer =
                "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n"
                "Connection: close\r\n\r\n";
            (void)!write(client, answer.data(), answer.size());
        }
    }

    LoopbackListener listener_;
    std::thread thread_;
};

// Refused lines never start git; lines that want an editor or a person are
// answered by git itself, and no process stays behind.
TEST(GitRun, NothingRefusedRunsAndNothingWaitsForAPerson) {
    Repository repo;
    LoginServer server;
    TempDir outside;
    const std::string marker = outside / "ran";
    AppUnderTest app;
    struct Case {
        Strings args;
        std::string refusal;  // empty: git runs
        int code = 0;
        std::string in_stderr = {};
    };
    const std::vector<Case> cases = {
        {{"rebase", "-xtouch " + marker, "HEAD~1"}, "git is not given -xtouch " + marker},
        {{"rebase", "-kxtouch " + marker, "HEAD~1"}, "git is not given -kxtouch " + marker},
        {{"rebase", "-kx", "touch " + marker, "HEAD~1"}, "git is not given -kx"},
        {{"config", "-ze"}, "git is not given -ze"},
        {{"commit", "--allow-empty"}, "", 1, "empty commit message"},
        {{"branch", "--edit-description"}, "", 0, ""},
        {{"rebase", "-i", "HEAD~1"}, "", 0, ""},
        {{"fetch", server.url()}, "", 128, "terminal prompts disabled"},
    };
    // The start-up asks the login shell for its PATH in the background: once it answered, any
    // process below the app is one a git run left behind.
    for (int tries = 0; tries < 100 && !descendants(app.pid()).empty(); ++tries) std::this_thread::sleep_for(100ms);
    for (const auto& c : cases) {
        const std::string what = ::testing::PrintToString(c.args);
        auto reply = app.call("git_run", {{"dir", repo.dir.path()}, {"args", c.args}}, 15s);
        if (!c.refusal.empty()) {
            EXPECT_EQ(reply.error, c.refusal) << what;
            continue;
        }
        ASSERT_TRUE(reply.ok) << what << ": " << reply.error;
        EXPECT_EQ(reply.value["code"], c.code) << what << ": " << reply.value.dump();
        EXPECT_NE(reply.value["stderr"].get<std::string>().find(c.in_stderr), std::string::npos) << what;
        EXPECT_EQ(descendants(app.pid()), std::vector<pid_t>()) << what;
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
    app.call("plugin:process|exit", {{"code", 0}});
}

// git starts in a session of its own, so no terminal is its to ask on.
TEST(GitRun, GitHasNoTerminalAndNoEditorToWaitFor) {
    FakePrograms fakes{"git"};
    AppUnderTest app(fakes.app_options({{"FAKE_DO", "echo $$ $(cut -d' ' -f6,7 /proc/$$/stat)"}}));
    auto reply = app.call("git_run", {{"dir", "/r"}, {"args", Strings{"status"}}});
    ASSERT_TRUE(reply.ok) << reply.error;
    std::istringstream words(reply.value["stdout"].get<std::string>());
    std::string pid, session, terminal;
    words >> pid >> session >> terminal;
    EXPECT_EQ(session, pid);
    EXPECT_EQ(terminal, "0");
    for (const auto& [name, value] : {std::pair{"GIT_EDITOR", "true"}, std::pair{"GIT_SEQUENCE_EDITOR", "true"},
                                      std::pair{"GIT_TERMINAL_PROMPT", "0"}}) {
        EXPECT_EQ(fakes.environment_value("git", "run", name), std::optional<std::string>(value)) << name;
    }
}

// A status that found a file touched since the index was written leaves the index as it was: saving
// the refresh would take the index's lock, and a commit the person made at that moment would fail.
TEST(GitRun, AStatusLeavesTheIndexToWhoeverCommits) {
    Repository repo;
    const std::string index = repo.dir / ".git/index";
    const std::string before = read_file(index);
    std::filesystem::last_write_time(repo.dir / "a", std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
    AppUnderTest app;
    auto reply = app.call("git_run", {{"dir", repo.dir.path()}, {"args", Strings{"status", "--porcelain"}}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value["stdout"], "");
    EXPECT_EQ(read_file(index), before);
}

TEST(GitRun, AMissingDirectoryIsGitsOwnAnswer) {
    AppUnderTest app;
    auto reply = app.call("git_run", {{"dir", "/no/such/dir"}, {"args", Strings{"status"}}});
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_NE(reply.value["code"], 0);
    EXPECT_NE(reply.value["stderr"].get<std::string>().find("/no/such/dir"), std::string::npos);
}

// The pages' untracked files read as git's own per-file new-file diffs, in git's order, and the
// worktree's index is left as it was.
TEST(GitUntrackedDiff, AnswersWhatOneNoIndexRunPerFileWouldAndLeavesTheIndexAlone) {
    Repository repo;
    const std::string dir = repo.dir.path();
    write_file(dir + "/.gitignore", "*.log\n");
    write_file(dir + "/new.txt", "fresh\n");
    write_file(dir + "/no newline", "last");
    write_file(dir + "/debug.log", "ignored\n");
    std::filesystem::create_directories(dir + "/deep");
    write_file(dir + "/deep/x.txt", "deep\n");
    const auto git = [&](const std::string& args) {
        const std::string line = "git -C " + dir + " " + args + " 2>/dev/null";
        std::string out;
        FILE* pipe = popen(line.c_str(), "r");
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
        return out;
    };
    const std::string status_before = git("status --porcelain");
    std::string expected;
    for (const char* path : {".gitignore", "deep/x.txt", "new.txt", "'no newline'"}) {  // git's order
        expected += git(std::string("diff --no-index -- /dev/null ") + path);
    }
    AppUnderTest app;
    auto reply = app.call("git_untracked_diff", {{"dir", dir}}, 15s);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value["diff"], Json(expected));
    EXPECT_EQ(reply.value["diff"].get<std::string>().find("debug.log"), std::string::npos);
    EXPECT_EQ(reply.value["tooLarge"], Json::array());
    EXPECT_EQ(git("status --porcelain"), status_before);
    app.call("plugin:process|exit", {{"code", 0}});
}

std::string lines_of(int count, std::string_view last = "\n") {
    std::string text;
    for (int i = 1; i < count; i++) text += "l\n";
    return text + "l" + std::string(last);
}

// A file over a megabyte or 5,000 lines is not diffed: it is named with its size (and lines when
// they were counted), and the others are diffed as usual.
TEST(GitUntrackedDiff, NamesAFileOverTheLimitsWithItsSizeInsteadOfDiffingIt) {
    Repository repo;
    const std::string dir = repo.dir.path();
    write_file(dir + "/at-the-size-limit.txt", std::string(1 << 20, 'a'));
    write_file(dir + "/huge.log", std::string((1 << 20) + 1, 'b'));
    write_file(dir + "/at-the-line-limit.txt", lines_of(5'000));
    write_file(dir + "/lines.txt", lines_of(5'001, ""));
    write_file(dir + "/small.txt", "small\n");
    std::filesystem::create_symlink("huge.log", dir + "/link");
    AppUnderTest app;
    auto reply = app.call("git_untracked_diff", {{"dir", dir}}, 15s);
    ASSERT_TRUE(reply.ok) << reply.error;
    EXPECT_EQ(reply.value["tooLarge"],
              Json::parse(R"([{"path":"huge.log","size":1048577},{"path":"lines.txt","size":10001,"lines":5001}])"));
    const std::string diff = reply.value["diff"].get<std::string>();
    for (const char* within : {"b/at-the-size-limit.txt", "b/at-the-line-limit.txt", "b/small.txt", "b/link"}) {
        EXPECT_NE(diff.find(within), std::string::npos) << within;
    }
    EXPECT_EQ(diff.find("bbbb"), std::string::npos);
    EXPECT_EQ(diff.find("lines.txt"), std::string::npos);
    app.call("plugin:process|exit", {{"code", 0}});
}

}  // namespace
}  // namespace varnok::testing
