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

// The path of the executable under test.
std::string varnok_path();

// A fresh empty directory under the system's temporary directory.
std::string fresh_directory();

void write_file(const std::string& path, const std::string& text);
std::string read_file(const std::string& path);

// The lines of a text, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace varnok::mcp::testing
