/*
 * Builds real repositories, worktrees and commits by running git as a child process. The
 * GitStateRoot methods all reach git through git_in, which gives it a fixed environment, collects
 * its standard output and turns a failure into an exception. A repository has to be added before a
 * worktree of it, because the worktree's branch starts from that repository's "main".
 */
#include "support/git_fixture.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace varnok::mcp::testing {
namespace {

// This is the child's whole environment, not an addition to the test's own. The author and
// committer are named here because the user and system settings that could supply them are
// switched off, and a commit needs both.
std::vector<std::string> git_environment() {
    std::vector<std::string> entries;
    if (const char* path = std::getenv("PATH")) entries.push_back(std::string("PATH=") + path);
    for (const auto& [name, value] : git_settings_off()) entries.push_back(name + "=" + value);
    for (const char* entry : {"GIT_AUTHOR_NAME=Test", "GIT_AUTHOR_EMAIL=test@example.com",
                              "GIT_COMMITTER_NAME=Test", "GIT_COMMITTER_EMAIL=test@example.com"}) {
        entries.emplace_back(entry);
    }
    return entries;
}

// Paths are relative to the directory and may contain folders, which are created first because
// opening a file for writing does not create them. A file that already exists is replaced.
void write_files(const std::string& directory, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, text] : files) {
        const std::filesystem::path full = std::filesystem::path(directory) / path;
        std::filesystem::create_directories(full.parent_path());
        write_file(full.string(), text);
    }
}

}  // namespace

EnvList git_settings_off() { return {{"GIT_CONFIG_GLOBAL", "/dev/null"}, {"GIT_CONFIG_NOSYSTEM", "1"}}; }

std::string git_in(const std::string& directory, const std::vector<std::string>& args, bool any_status) {
    std::vector<std::string> argv_texts = {"git", "-C", directory};
    argv_texts.insert(argv_texts.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers refer into the strings of argv_texts, so that vector must be complete before
    // the first one is taken; growing it later could move the strings.
    for (auto& text : argv_texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_texts = git_environment();
    std::vector<char*> envp;
    for (auto& text : env_texts) envp.push_back(text.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid;
    const int failed = posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the read loop, which would otherwise
    // never see the end of the output.
    close(out[1]);
    if (failed) throw std::runtime_error("could not start git");
    std::string output;
    char buffer[4096];
    // The pipe is drained before waiting for the exit. The other way round, a git with more output
    // than the pipe holds would block on writing while the test blocked on waiting.
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;) output.append(buffer, count);
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by a signal counts as failure just like a non-zero exit status. With any_status
    // neither throws, which suits commands that report a result through their status.
    if (!any_status && (!WIFEXITED(status) || WEXITSTATUS(status) != 0)) {
        std::string line;
        for (const auto& arg : args) line += " " + arg;
        throw std::runtime_error("git" + line + " failed in " + directory);
    }
    return output;
}

std::string GitStateRoot::add_repo(const std::string& name,
                                   const std::vector<std::pair<std::string, std::string>>& files) {
    const std::string repo = home + "/repos/" + name;
    std::filesystem::create_directories(repo);
    // The branch is named explicitly because add_worktree starts from "main" whatever git's
    // default name is.
    git_in(repo, {"init", "-q", "-b", "main"});
    commit(repo, files);
    return repo;
}

std::string GitStateRoot::add_worktree(const std::string& card, const std::string& repo) {
    const std::string worktree = project + "/work/" + card + "/" + repo;
    // Card "c1" and repo "api" give the branch c1-api, checked out at project/work/c1/api. A
    // second call with the same pair fails, since the branch already exists.
    git_in(home + "/repos/" + repo, {"worktree", "add", "-q", "-b", card + "-" + repo, worktree, "main"});
    return worktree;
}

void GitStateRoot::commit(const std::string& worktree, const std::vector<std::pair<std::string, std::string>>& files) {
    write_files(worktree, files);
    // Staging everything also picks up deletions and files the test changed by itself, not just
    // the ones passed in.
    git_in(worktree, {"add", "-A"});
    // With --allow-empty a call that changes nothing still makes a commit, so a repository added
    // without files has a "main" to branch from.
    git_in(worktree, {"commit", "-q", "--allow-empty", "-m", "change"});
}

// This hides the base method and does not override it, as that one is not virtual: a call through
// a StateRoot reference leaves the git settings out.
EnvList GitStateRoot::session(const std::string& role, const std::string& task) const {
    EnvList env = StateRoot::session(role, task);
    for (auto& setting : git_settings_off()) env.push_back(setting);
    return env;
}

}  // namespace varnok::mcp::testing
