/*
 * Runs a child process with a pipe on its standard input and another on its standard output,
 * trades newline-terminated text with it, and reduces timings to two figures. The constructor
 * notes the time just before the spawn, so a caller can measure from there to the first reply. An
 * exchange writes one request and reads until a line is complete; bytes past that line wait in
 * buffer_ for the next exchange.
 */
#include "bench_server.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace varnok::bench {

Server::Server(std::vector<std::string> argv, const std::vector<std::string>& env, const std::string& cwd) {
    int to_child[2], from_child[2];
    // The child keeps only the copies made on 0 and 1. Had it inherited to_child[1] too, it would
    // hold its own input open and miss the end of file the destructor relies on.
    if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    std::vector<char*> args, envp;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    std::vector<std::string> entries = env;
    for (auto& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    started_ = Clock::now();
    if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) {
        throw std::runtime_error("could not start " + argv[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    close(to_child[0]);
    close(from_child[1]);
    in_ = to_child[1];
    out_ = from_child[0];
}

Server::~Server() {
    // Closing the input comes first, as that is how the child learns to end; waitpid then blocks
    // until it has.
    close(in_);
    close(out_);
    int status;
    waitpid(pid_, &status, 0);
}

std::string Server::exchange(const std::string& request) {
    if (write(in_, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        throw std::runtime_error("write");
    }
    for (;;) {
        const size_t feed = buffer_.find('\n');
        if (feed != std::string::npos) {
            std::string line = buffer_.substr(0, feed);
            buffer_.erase(0, feed + 1);
            return line;
        }
        char chunk[65536];
        const ssize_t count = read(out_, chunk, sizeof chunk);
        if (count <= 0) throw std::runtime_error("the server closed its output");
        buffer_.append(chunk, static_cast<size_t>(count));
    }
}

Figures figures_of(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    // Needs at least one sample. With 30, the sorted indexes are 30 / 2 = 15 and 30 * 95 / 100 =
    // 28.
    return {samples[samples.size() / 2], samples[std::min(samples.size() - 1, samples.size() * 95 / 100)]};
}

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void print(const char* what, const std::string& who, Figures figures) {
    std::printf("%-38s %-8s median %8.3f ms   p95 %8.3f ms\n", what, who.c_str(), figures.median, figures.p95);
}

}  // namespace varnok::bench
