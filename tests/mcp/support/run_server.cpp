/*
 * Starts the server executable with chosen standard streams and collects what it writes and how it
 * ends. Each way of running it sets up file actions and hands them to spawn_server, and
 * exit_status later reaps the process. ServerProcess puts the streams in files of a fresh
 * directory, so input and output can be of any length without either side waiting for the other.
 * InteractiveServer uses pipes and keeps the process alive between requests. The small file and
 * text helpers also serve the other fixtures.
 */
#include "support/run_server.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace varnok::mcp::testing {

std::string varnok_path() {
    const char* path = std::getenv("VARNOK_BIN");
    if (!path) throw std::runtime_error("VARNOK_BIN names the executable under test");
    return path;
}

// An empty TMPDIR counts as unset and gives /tmp. mkdtemp writes the chosen name over the X's in
// place, so `pattern` holds the real path afterwards.
std::string fresh_directory() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/varnok-mcp-test-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
}

// A file that cannot be opened reads as empty text, so a log nobody has written yet looks the same
// as an empty one.
std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// A final line feed adds no empty line, but one in the middle counts: "a\n\nb\n" gives "a", "" and
// "b", and empty text gives no lines.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

namespace {

// `varnok --mcp` started with the given environment; `actions` places its standard streams.
pid_t spawn_server(const EnvList& env, posix_spawn_file_actions_t* actions) {
    std::vector<std::string> entries;
    if (const char* path = std::getenv("PATH")) entries.push_back(std::string("PATH=") + path);
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    // Pointers are taken only once all entries are in place, since adding another could move the
    // strings they refer to.
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string executable = varnok_path();
    std::string mode = "--mcp";
    char* argv[] = {executable.data(), mode.data(), nullptr};
    pid_t pid;
    const int failed = posix_spawn(&pid, executable.c_str(), actions, nullptr, argv, envp.data());
    // The actions are used up here whether or not the start succeeded, so callers must neither
    // destroy nor reuse them.
    posix_spawn_file_actions_destroy(actions);
    if (failed) throw std::runtime_error("could not start " + executable);
    return pid;
}

// Waits for the process and reaps it, so it may be called once per pid. A server killed by signal
// 9 gives 137, which keeps it apart from an ordinary exit status of 9.
int exit_status(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

ServerProcess::ServerProcess(const std::string& input, const EnvList& env, const std::string& cwd)
    : directory_(fresh_directory()) {
    write_file(directory_ + "/in", input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (directory_ + "/in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (directory_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // File actions run in the order they were added, and the program is executed after them. The
    // streams are therefore opened before the directory changes, while a relative VARNOK_BIN would
    // be looked up from `cwd`.
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_ = spawn_server(env, &actions);
}

// Blocks until the server exits, and only then reads the files, when they are complete. It must be
// called at most once, because it reaps the process and deletes the directory.
ServerRun ServerProcess::wait() {
    ServerRun run;
    run.status = exit_status(pid_);
    run.out = read_file(directory_ + "/out");
    run.err = read_file(directory_ + "/err");
    for (const char* name : {"/in", "/out", "/err"}) unlink((directory_ + name).c_str());
    rmdir(directory_.c_str());
    return run;
}

ServerRun run_server(const std::string& input, const EnvList& env, const std::string& cwd) {
    return ServerProcess(input, env, cwd).wait();
}

ServerRun run_server_without_reader(const std::string& input, const EnvList& env) {
    const std::string directory = fresh_directory();
    write_file(directory + "/in", input);
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (directory + "/in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, (directory + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The read end is closed before the server starts, so its very first write already finds no
    // reader. If SIGPIPE (13) ends it, the status is 141; `out` stays empty in any case.
    close(output[0]);
    const pid_t pid = spawn_server(env, &actions);
    close(output[1]);
    ServerRun run;
    run.status = exit_status(pid);
    run.err = read_file(directory + "/err");
    std::filesystem::remove_all(directory);
    return run;
}

InteractiveServer::InteractiveServer(const EnvList& env) {
    int input[2], output[2];
    // Close-on-exec leaves the server only the copies made for its descriptors 0 and 1. If it
    // inherited the write end of its own input, it would never see that input end. Its standard
    // error is not redirected and goes where the test's goes.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    pid_ = spawn_server(env, &actions);
    close(input[0]);
    // With the parent's copy closed, a read returns 0 once the server is gone instead of blocking
    // forever.
    close(output[1]);
    to_server_ = input[1];
    from_server_ = output[0];
}

InteractiveServer::~InteractiveServer() {
    // Closing the server's input is what tells it to finish, so this has to come before the wait,
    // which has no time limit.
    close(to_server_);
    close(from_server_);
    exit_status(pid_);
}

// `line` must hold no line feed of its own, or the server would get more than one line and later
// calls would read the wrong replies.
std::string InteractiveServer::exchange(const std::string& line) {
    const std::string request = line + "\n";
    if (write(to_server_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        throw std::runtime_error("write to the server");
    }
    // A read may bring part of a line or more than one. With "a\nb" pending, "a" is returned and
    // "b" stays for the next call, so the buffer is searched before reading again.
    for (;;) {
        const size_t feed = pending_.find('\n');
        if (feed != std::string::npos) {
            std::string reply = pending_.substr(0, feed);
            pending_.erase(0, feed + 1);
            return reply;
        }
        char chunk[65536];
        const ssize_t count = read(from_server_, chunk, sizeof chunk);
        if (count <= 0) throw std::runtime_error("the server closed its output");
        pending_.append(chunk, static_cast<size_t>(count));
    }
}

}  // namespace varnok::mcp::testing
