#include "support/run_server.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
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

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

ServerProcess::ServerProcess(const std::string& input, const EnvList& env, const std::string& cwd)
    : directory_(fresh_directory()) {
    write_file(directory_ + "/in", input);
    std::vector<std::string> entries;
    if (const char* path = std::getenv("PATH")) entries.push_back(std::string("PATH=") + path);
    for (const auto& [name, value] : env) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string executable = varnok_path();
    std::string mode = "--mcp";
    char* argv[] = {executable.data(), mode.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, (directory_ + "/in").c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (directory_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (directory_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    const int failed = posix_spawn(&pid_, executable.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed) throw std::runtime_error("could not start " + executable);
}

ServerRun ServerProcess::wait() {
    int status = 0;
    waitpid(pid_, &status, 0);
    ServerRun run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = read_file(directory_ + "/out");
    run.err = read_file(directory_ + "/err");
    for (const char* name : {"/in", "/out", "/err"}) unlink((directory_ + name).c_str());
    rmdir(directory_.c_str());
    return run;
}

ServerRun run_server(const std::string& input, const EnvList& env, const std::string& cwd) {
    return ServerProcess(input, env, cwd).wait();
}

}  // namespace varnok::mcp::testing
