// Prints the MCP server's figures beside those of a minimal server made with the
// MCP SDK: time from exec to the initialize reply, a tools/list round trip, and
// list_tasks on a board of 1,000 cards.
//
// Usage: mcp_figures [runs]   (runs of the quick measurements; default 300)

#include "bench_server.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace varnok::bench;

// Each request ends with a newline from an ordinary literal, as a raw string would not turn \n
// into one.
const char* const initialize_request =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"bench","version":"1"}}})"
    "\n";
const char* const tools_list_request = R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                       "\n";
const char* const list_tasks_request =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_tasks","arguments":{}}})"
    "\n";
// The id is that of card 500, halfway down the board: 0x10000000 + 500 is 100001f4 in hexadecimal,
// the form card() writes.
const char* const get_task_request =
    R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_task","arguments":{"id":"100001f4"}}})"
    "\n";

// argv[0] must be a path, as Server starts it without searching PATH. The process starts in cwd,
// so relative names among the other arguments are looked up there.
struct Target {
    std::string name;
    std::vector<std::string> argv;
    std::string cwd;
};

// Starts a new server for each sample. The sample is taken before the Server goes out of scope, so
// shutdown is not counted, and the destructor waits for the process to end, so two runs never
// overlap.
Figures exec_to_initialize(const Target& target, const std::vector<std::string>& env, int runs) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        Server server(target.argv, env, target.cwd);
        server.exchange(initialize_request);
        samples.push_back(milliseconds_since(server.started()));
    }
    return figures_of(samples);
}

Figures round_trip(const Target& target, const std::vector<std::string>& env, const std::string& request, int runs) {
    Server server(target.argv, env, target.cwd);
    server.exchange(initialize_request);
    // Ten untimed requests let the server settle before the first sample.
    for (int i = 0; i < 10; ++i) server.exchange(request);
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        const std::string reply = server.exchange(request);
        samples.push_back(milliseconds_since(start));
        // A call can fail in two ways: a JSON-RPC "error" in place of a result, or a tool result
        // carrying "isError". Either text anywhere in the reply stops the bench, so the card texts
        // must not contain them in quotes.
        if (reply.find("\"error\"") != std::string::npos || reply.find("\"isError\"") != std::string::npos) {
            throw std::runtime_error("the server refused the request: " + reply.substr(0, 300));
        }
    }
    return figures_of(samples);
}

// Builds one card as JSON text, varied only by i. Card 500 gets id 100001f4, column "development"
// (500 % 6 is 2) and port 14700. Nothing is escaped, so the pieces put in must be plain text.
std::string card(int i) {
    static const char* const columns[] = {"backlog", "ready", "development", "review", "approved", "done"};
    // Eight hexadecimal digits and the closing null need nine bytes.
    char id[16];
    std::snprintf(id, sizeof id, "%08x", 0x10000000 + i);
    std::string body;
    // The sentence is 46 bytes with its trailing space, so each body is 368 bytes long.
    for (int k = 0; k < 8; ++k) body += "Some body text describing the work in detail. ";
    return std::string(R"(    {
      "id": ")") + id + R"(",
      "title": "Card number )" + std::to_string(i) + R"( fixes the login flow",
      "body": ")" + body + R"(",
      "column": ")" + columns[i % 6] + R"(",
      "repos": ["api", "web"],
      "branch": "varnok/)" + id + R"(-fix-login",
      "baseByRepo": {"api": "main", "web": "main"},
      "targetByRepo": {"api": "main"},
      "mergeStateByRepo": {},
      "createdAt": "2026-12-01T10:00:00.000Z",
      "lastActedAt": "2026-12-02T10:00:00.000Z",
      "lastActor": "agent",
      "ticket": "PROJ-)" + std::to_string(i) + R"(",
      "startsAfter": [],
      "draft": [{"id": "c1", "file": "src/a.ts", "line": 12, "body": "fix this", "resolved": false}],
      "port": )" + std::to_string(14200 + i % 800) + R"(
    })";
}

// A state root with one project of two repos and a board of 1,000 cards.
std::string make_state_root() {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/varnok-mcp-bench-XXXXXX";
    const std::string home = mkdtemp(pattern);
    const std::string project = home + "/projects/p1";
    std::filesystem::create_directories(project + "/events");
    std::ofstream(project + "/project.json") << R"({"name":"P","repos":[{"name":"api","path":"/r/api"},{"name":"web","path":"/r/web"}]})";
    // This stream is closed when the function returns, so the board is complete before main asks
    // for its size or starts a server.
    std::ofstream board(project + "/board.json");
    board << "{\n  \"version\": 2,\n  \"tasks\": [\n";
    // The comma goes before each card but the first, which leaves none after the last; JSON does
    // not allow one there.
    for (int i = 0; i < 1000; ++i) board << (i ? ",\n" : "") << card(i);
    // The selected id is card 1, so it names a card that is on the board.
    board << "\n  ],\n  \"selected\": \"10000001\"\n}\n";
    return home;
}

// How long this machine takes to start and end a program that does nothing: the
// floor under every start-up figure.
Figures exec_to_exit_of_true(int runs) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        char program[] = "/bin/true";
        char* argv[] = {program, nullptr};
        char* envp[] = {nullptr};
        pid_t pid;
        // The clock runs from before the spawn until waitpid returns, so unlike exec_to_initialize
        // this figure includes the program's exit.
        const auto start = Clock::now();
        if (posix_spawn(&pid, program, nullptr, nullptr, argv, envp) != 0) throw std::runtime_error("/bin/true");
        int status;
        waitpid(pid, &status, 0);
        samples.push_back(milliseconds_since(start));
    }
    return figures_of(samples);
}


}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 300;
    const std::string home = make_state_root();
    const std::string project = home + "/projects/p1";
    // Both servers get this same environment and nothing else from the caller's.
    const std::vector<std::string> env = {
        "PATH=" + std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"),
        "HOME=" + home,
        "VARNOK_HOME=" + home,
        "VARNOK_PROJECT=" + project,
        "VARNOK_EVENTS=" + project + "/events",
        "VARNOK_ROLE=assistant",
    };
    const Target varnok{"varnok", {VARNOK_BIN_PATH, "--mcp"}, home};
    // The script's name is relative; it is found because the process starts in SDK_DIR.
    const Target sdk{"sdk", {NODE_PATH, "minimal_server.mjs"}, SDK_DIR};
    std::printf("board: %ju bytes, 1000 cards; %d runs (SDK start-ups: %d)\n",
                static_cast<uintmax_t>(std::filesystem::file_size(project + "/board.json")), runs,
                std::max(5, runs / 15));

    const Figures varnok_start = exec_to_initialize(varnok, env, runs);
    // The SDK server is started a fifteenth as often, but at least five times: 300 runs give 20,
    // while 30 would give 2 and are raised to 5.
    const Figures sdk_start = exec_to_initialize(sdk, env, std::max(5, runs / 15));
    print("exec to exit of /bin/true (floor)", "", exec_to_exit_of_true(runs));
    print("exec to initialize reply", "varnok", varnok_start);
    print("exec to initialize reply", "sdk", sdk_start);
    // The ratio of the two medians: 200 ms against 4 ms would print 50.0. Both start-up figures
    // are therefore taken before anything is printed about them.
    std::printf("%-38s %.1f times faster (median)\n", "", sdk_start.median / varnok_start.median);
    print("tools/list (assistant, 18 tools)", "varnok", round_trip(varnok, env, tools_list_request, runs));
    print("tools/list (1 tool)", "sdk", round_trip(sdk, env, tools_list_request, runs));
    print("list_tasks on 1,000 cards", "varnok", round_trip(varnok, env, list_tasks_request, runs));
    print("get_task on 1,000 cards", "varnok", round_trip(varnok, env, get_task_request, runs));
    // Each round_trip has ended its server before returning, so no server is still using the
    // directory.
    std::filesystem::remove_all(home);
    return 0;
}
