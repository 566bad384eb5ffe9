#pragma once
// Runs `varnok --mcp` as an agent would: a fresh process with a chosen
// environment and working directory, the whole input on standard input.

#include <string>
#include <utility>
#include <vector>

namespace varnok::mcp::testing {

struct ServerRun {
    std::string out;
    std::string err;
    int status = -1;  // the exit status, or 128 + the signal that ended it
};

using EnvList = std::vector<std::pair<std::string, std::string>>;

// Only PATH is inherited; everything else the test names.
ServerRun run_server(const std::string& input, const EnvList& env, const std::string& cwd = "/");

// A started server whose output is collected when it is waited for.
class ServerProcess {
public:
    ServerProcess(const std::string& input, const EnvList& env, const std::string& cwd = "/");
    ServerRun wait();

private:
    int pid_ = -1;
    std::string directory_;
};

// A server spoken to one request at a time, over pipes.
class InteractiveServer {
public:
    explicit InteractiveServer(const EnvList& env);
    ~InteractiveServer();
    // Sends one line and answers the reply line.
    std::string exchange(const std::string& line);
    int pid() const { return pid_; }

private:
    int pid_ = -1;
    int to_server_ = -1;
    int from_server_ = -1;
    std::string pending_;
};

// Runs the server with its standard output on a pipe that nobody reads.
ServerRun run_server_without_reader(const std::string& input, const EnvList& env);

// The path of the executable under test.
std::string varnok_path();

// A fresh empty directory under the system's temporary directory.
std::string fresh_directory();

void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace varnok::mcp::testing
