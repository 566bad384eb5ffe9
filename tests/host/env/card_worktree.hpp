/*
 * Builds, for one test, a person's repository with a single commit on main, a state root whose
 * JSON files describe a project and its card, and a git worktree of that repository on the card's
 * branch. Tests then act either through plain git run in a chosen directory or through the
 * product's own runner, which is given the root and the worktree.
 */
#pragma once
// A project's card worktree under a state root of a test's own, the way the app lays it out, with
// git as the card's agent runs it there and as we run it.

#include "host/env/card_git.hpp"
#include "host/env/unattended_git.hpp"
#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"
#include "support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::env {

using Strings = std::vector<std::string>;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// SetUp writes this name into board.json and creates the worktree on it, so the record and the
// checkout agree.
inline constexpr const char* branch = "varnok/c1-fix";

class CardWorktree : public ::testing::Test {
protected:
    void SetUp() override {
        auto& environment = platform::Environment::process();
        // HOME must be set before the first git call, since git() passes the process environment
        // on and git reads the identity for its commits from the .gitconfig written below.
        environment.set("HOME", dir / "home");
        environment.set("GIT_CONFIG_NOSYSTEM", "1");
        write_file(dir / "home/.gitconfig", "[user]\n\tname = Person\n\temail = person@example.com\n");
        std::filesystem::create_directories(repo);
        git(repo, {"init", "-q", "-b", "main"});
        write_file(repo + "/README.md", "hello\n");
        git(repo, {"add", "README.md"});
        git(repo, {"commit", "-q", "-m", "first"});
        // The repository path is pasted into the JSON unescaped, so it must hold no quote or
        // backslash.
        write_file(root + "/projects/p1/project.json",
                   R"({"name":"P","repos":[{"name":"api","path":")" + repo + R"(","defaultBranch":"main"}]})");
        write_file(root + "/projects/p1/board.json", R"({"tasks":[{"id":"c1","branch":")" + std::string(branch) + R"("}]})");
        // This needs the commit made above, because main names nothing to branch from until it
        // exists.
        git(repo, {"worktree", "add", "-q", worktree, "-b", branch, "main"});
    }

    // git as the agent runs it in its worktree: git finds the worktree's own .git.
    static platform::Finished git(const std::string& where, const Strings& args, bool any_status = false) {
        // Any exit code but 0 fails the test unless any_status is set, in which case the caller
        // judges the code itself.
        auto finished = platform::run_to_end(unattended_git(platform::Environment::process(), where, args));
        EXPECT_TRUE(finished.ok()) << finished.error();
        if (!any_status) EXPECT_EQ(finished->code, 0) << ::testing::PrintToString(args) << finished->stderr_text;
        return *finished;
    }
    static std::string text(const std::string& where, const Strings& args) {
        auto out = git(where, args).stdout_text;
        // Cuts only the trailing newlines: "abc\n" has its last other character at 2, so 3
        // characters stay. With nothing but newlines npos + 1 wraps to 0 and the result is empty.
        return out.substr(0, out.find_last_not_of('\n') + 1);
    }

    // git as we run it.
    Result<platform::Finished> ours(const Strings& args) { return run_git_at(root, worktree, args); }
    std::string our_text(const Strings& args) {
        auto finished = ours(args);
        EXPECT_TRUE(finished.ok()) << finished.error();
        if (!finished) return "";
        EXPECT_EQ(finished->code, 0) << finished->stderr_text;
        return finished->stdout_text.substr(0, finished->stdout_text.find_last_not_of('\n') + 1);
    }

    // SetUp leaves the worktree unsealed, so a test can change it first and calls this when it
    // wants the seal.
    void seal() {
        auto sealed = seal_card_worktree(root, worktree);
        ASSERT_TRUE(sealed.ok()) << sealed.error();
    }
    void agent_commits(const std::string& file, const std::string& content, const std::string& message) {
        write_file(worktree + "/" + file, content);
        git(worktree, {"add", file});
        git(worktree, {"commit", "-q", "-m", message});
    }
    // Resolved in the person's repository rather than the worktree, so a test can tell whether
    // that repository's own ref moved.
    std::string person_branch(const std::string& name) { return text(repo, {"rev-parse", name}); }

    // Declared first because the paths below are built from it, and members are initialised in
    // order of declaration; worktree needs root in the same way.
    TempDir dir;
    std::string root = dir / "state";
    std::string repo = dir / "repos/api";
    std::string worktree = root + "/projects/p1/work/c1/api";
    std::string marker = dir / "planted-program-ran";
};

}  // namespace varnok::env
