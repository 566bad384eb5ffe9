// What an agent gone wrong can hand the server: a request line too long to
// keep, and state files that are not regular files. Each gets an answer, the
// server goes on, and nothing is written.

#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace varnok::mcp::testing {
namespace {

// Runs the server once per case on raw input and checks the exit status, the error stream, the
// exact replies and that no file appeared. Each case gets its own state root: prepare changes it
// first, then input and replies are built from it, because the paths in them are known only by
// then. Where a ping follows the bad request, its reply shows the server found the start of the
// next line. The limit is 16,777,216 bytes without the line feed: a line of that length is read,
// one byte more is refused.
constexpr size_t longest_line = size_t{16} << 20;

// Id 2 keeps it apart from the bad request, which uses id 1.
const std::string ping_reply = R"({"jsonrpc":"2.0","id":2,"result":{}})";
// The id is null because a line that was not kept cannot be read for one.
const std::string too_long_reply =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"request line longer than 16777216 bytes"}})";

// The text goes into the JSON unescaped, so it must hold no quotes, backslashes or control
// characters.
std::string tool_error(int id, const std::string& text) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"result":{"isError":true,"content":[{"type":"text","text":")" + text + R"("}]}})";
}

// A ping of exactly `length` bytes, padded inside a string.
std::string ping_of_length(int id, size_t length) {
    // The length must be at least the head plus the two closing bytes, or the unsigned subtraction
    // below wraps round. For id 1 the head is 31 bytes, so a length of 40 leaves 7 bytes of
    // padding.
    const std::string head = R"({"id":)" + std::to_string(id) + R"(,"method":"ping","pad":")";
    return head + std::string(length - head.size() - 2, 'x') + "\"}";
}

// The arguments have to be JSON text already, since they are inserted as an object and not as a
// string.
std::string call(int id, const std::string& tool, const std::string& arguments) {
    return R"({"id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}";
}

// The replies are the full output in order, so an extra line fails a case just as a missing one
// does.
struct HostileCase {
    const char* what;
    std::function<void(const StateRoot&)> prepare;
    std::function<std::string(const StateRoot&)> input;
    std::function<std::vector<std::string>(const StateRoot&)> replies;
};

// Reading through this link never reaches an end. The path must not exist yet, or create_symlink
// throws.
void link_to_zero(const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }
// A plain open for reading blocks on a FIFO until somebody opens it for writing, so a server that
// opened it that way would hang the test.
void make_fifo(const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }

TEST(HostileInput, EveryRequestIsAnsweredAndNothingIsWritten) {
    const std::string ping = R"({"id":2,"method":"ping"})";
    const std::vector<HostileCase> cases = {
        {"a line over the limit is answered as an error, and the next one as usual",
         [](const StateRoot&) {},
         [&](const StateRoot&) { return ping_of_length(1, longest_line + 1) + "\n" + ping + "\n"; },
         [](const StateRoot&) { return std::vector<std::string>{too_long_reply, ping_reply}; }},
        {"a last line over the limit without a line feed",
         [](const StateRoot&) {},
         [](const StateRoot&) { return std::string(longest_line + 1, '['); },
         [](const StateRoot&) { return std::vector<std::string>{too_long_reply}; }},
        {"a line at the limit is read",
         [](const StateRoot&) {},
         [](const StateRoot&) { return ping_of_length(2, longest_line) + "\n"; },
         [](const StateRoot&) { return std::vector<std::string>{ping_reply}; }},
        {"a board that is a link to an endless device",
         [](const StateRoot& root) { link_to_zero(root.project + "/board.json"); },
         [&](const StateRoot&) { return call(1, "list_tasks", "{}") + "\n" + ping + "\n"; },
         [](const StateRoot& root) {
             // The message names the link's own path, not the device behind it.
             return std::vector<std::string>{tool_error(1, root.project + "/board.json: not a regular file"),
                                             ping_reply};
         }},
        {"a board that is a FIFO nobody writes",
         [](const StateRoot& root) { make_fifo(root.project + "/board.json"); },
         [&](const StateRoot&) { return call(1, "get_task", R"({"id":"c1"})") + "\n" + ping + "\n"; },
         [](const StateRoot& root) {
             return std::vector<std::string>{tool_error(1, root.project + "/board.json: not a regular file"),
                                             ping_reply};
         }},
        {"a project file that is a FIFO nobody writes",
         [](const StateRoot& root) { make_fifo(root.project + "/project.json"); },
         [&](const StateRoot&) { return call(1, "create_task", R"({"title":"t","body":"b"})") + "\n" + ping + "\n"; },
         [](const StateRoot& root) {
             return std::vector<std::string>{tool_error(1, root.project + "/project.json: not a regular file"),
                                             ping_reply};
         }},
        {"a reply of a megabyte is refused, and the next request answered as usual",
         [](const StateRoot&) {},
         [&](const StateRoot&) {
             // The body is 1,048,576 bytes: far over the 65,536 a tool argument may hold but well
             // under the line limit, so the refusal comes from the tool and carries the request's
             // id.
             return call(1, "reply", R"({"comment":"c1","body":")" + std::string(1 << 20, 'x') + "\"}") + "\n" + ping +
                    "\n";
         },
         [](const StateRoot&) {
             return std::vector<std::string>{
                 tool_error(1, "invalid length: `body` holds 1048576 bytes, expected at most 65536. A tool takes at "
                               "most 64 KiB in one argument, since what it files is drawn in the person's window; "
                               "shorten it and call again."),
                 ping_reply};
         }},
    };
    for (const auto& c : cases) {
        StateRoot root;
        c.prepare(root);
        // The server runs in an empty directory, so a file it drops under a relative path is
        // noticed below.
        const std::string cwd = fresh_directory();
        const ServerRun run = run_server(c.input(root), root.session("", "c1"), cwd);
        // A refused request is not a failed run: the server still ends with status 0 once its
        // input is used up.
        EXPECT_EQ(run.status, 0) << c.what;
        EXPECT_EQ(run.err, "") << c.what;
        std::vector<std::string> replies;
        // Collects only text that ends in a line feed, so a reply without one goes missing and the
        // comparison fails. For "a\nb\n" start goes 0, 2, 4.
        for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
            replies.push_back(run.out.substr(start, end - start));
        }
        EXPECT_EQ(replies, c.replies(root)) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(cwd)) << c.what;
        EXPECT_TRUE(std::filesystem::is_empty(root.events)) << c.what;
    }
}

}  // namespace
}  // namespace varnok::mcp::testing
