// Prints get_diff's figures on a real repository: a card whose branch adds a
// 5,000-line file, read by the assistant (committed work only), and the same
// card read by a prompt action with 200 untracked files beside it, each of
// which git shows as a new file of its own.
//
// Usage: diff_figures [runs]   (default 30)

#include "bench_server.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnok::bench;

// Keeps the user's and the machine's git configuration out of the figures. Both the set-up
// commands and the measured server get these.
const char* const git_settings[] = {"GIT_CONFIG_GLOBAL=/dev/null", "GIT_CONFIG_NOSYSTEM=1"};

std::string path_variable() { return "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"); }

void git(const std::string& directory, std::vector<std::string> args) {
    // After this insert the subcommand sits at args[3], which the error message below names.
    args.insert(args.begin(), {"git", "-C", directory});
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // This is the child's whole environment. With the global and system configuration shut out, a
    // commit has no other name or address to take, so both identities are given here.
    std::vector<std::string> entries = {path_variable(), git_settings[0], git_settings[1], "GIT_AUTHOR_NAME=b",
                                        "GIT_AUTHOR_EMAIL=b@example.com", "GIT_COMMITTER_NAME=b",
                                        "GIT_COMMITTER_EMAIL=b@example.com"};
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is dropped; git's error messages still reach the terminal.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    if (posix_spawnp(&pid, "git", &actions, nullptr, argv.data(), envp.data()) != 0) throw std::runtime_error("git");
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code means something only after a normal exit, so a git ended by a signal is caught
    // by the first test.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("git " + args[3] + " failed");
}

// Numbers start at 0, so lines(5000, text) ends with "text 4999", the line get_diff_figures looks
// for in the reply.
std::string lines(int count, const char* text) {
    std::string content;
    for (int i = 0; i < count; ++i) content += std::string(text) + " " + std::to_string(i) + "\n";
    return content;
}

// A state root with project p1, repo "api" and card k1's worktree, whose branch
// adds a 5,000-line file.
std::string make_state_root() {
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    char pattern[] = "/tmp/varnok-diff-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    const std::string project = home + "/projects/p1";
    const std::string repo = home + "/repos/api";
    const std::string worktree = project + "/work/k1/api";
    std::filesystem::create_directories(project + "/events");
    std::filesystem::create_directories(repo);
    std::ofstream(project + "/project.json") << R"({"name":"P","repos":[{"name":"api","path":")" << repo << "\"}]}";
    std::ofstream(project + "/board.json")
        << R"({"version":2,"tasks":[{"id":"k1","title":"Work","column":"review","repos":["api"],)"
        << R"("baseByRepo":{"api":"main"}}]})";
    // Names the first branch whatever git's default is, because the board's baseByRepo and the
    // worktree command below both say "main".
    git(repo, {"init", "-q", "-b", "main"});
    // The temporary stream closes at the end of the statement, so the text is on disk before "git
    // add" reads it.
    std::ofstream(repo + "/README") << "read me\n";
    git(repo, {"add", "-A"});
    git(repo, {"commit", "-q", "-m", "start"});
    // Needs the commit above, since the new branch starts from main. The change is then committed
    // in the worktree on k1-api, while main stays at the first commit and the two differ by
    // exactly that file.
    git(repo, {"worktree", "add", "-q", "-b", "k1-api", worktree, "main"});
    std::ofstream(worktree + "/change.txt") << lines(5000, "a line of the change");
    git(worktree, {"add", "-A"});
    git(worktree, {"commit", "-q", "-m", "change"});
    return home;
}

// Leaves the files out of the index, so git sees them as untracked. Each has 20 lines and a space
// in its name, such as "file 0.txt".
void add_untracked_files(const std::string& worktree, int count) {
    std::filesystem::create_directories(worktree + "/untracked");
    for (int i = 0; i < count; ++i) {
        std::ofstream(worktree + "/untracked/file " + std::to_string(i) + ".txt") << lines(20, "untracked");
    }
}

Figures get_diff_figures(const std::string& home, const std::string& role, int runs) {
    const std::string project = home + "/projects/p1";
    std::vector<std::string> env = {path_variable(), "HOME=" + home, "VARNOK_HOME=" + home,
                                    "VARNOK_PROJECT=" + project, "VARNOK_EVENTS=" + project + "/events",
                                    "VARNOK_ROLE=" + role, "VARNOK_TASK=k1", git_settings[0], git_settings[1]};
    // The newline is a separate ordinary literal, because inside the raw string \n would be a
    // backslash and an n. It ends the request line.
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_diff","arguments":{"id":"k1"}}})"
        "\n";
    Server server({VARNOK_BIN_PATH, "--mcp"}, env, home);
    // One untimed call first, so the server's start-up does not count in the first sample.
    server.exchange(request);
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const std::string reply = server.exchange(request);
        // The sample is taken before the reply is searched, so the check adds nothing to the
        // figure.
        samples.push_back(milliseconds_since(start));
        if (reply.find("\"isError\"") != std::string::npos || reply.find("a line of the change 4999") == std::string::npos) {
            throw std::runtime_error("get_diff did not answer the diff: " + reply.substr(0, 300));
        }
    }
    return figures_of(samples);
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 30;
    const std::string home = make_state_root();
    std::printf("%d runs each\n", runs);
    print("get_diff, 5,000-line change (assistant)", "varnok", get_diff_figures(home, "assistant", runs));
    // Must come after the assistant's figure, which is for the worktree without these files. The
    // path is the worktree that make_state_root gave to card k1.
    add_untracked_files(home + "/projects/p1/work/k1/api", 200);
    print("get_diff, same + 200 untracked (action)", "varnok", get_diff_figures(home, "action", runs));
    // Both servers have ended by now, since each Server is destroyed when get_diff_figures
    // returns. An exception skips this line and leaves the directory in /tmp.
    std::filesystem::remove_all(home);
    return 0;
}
