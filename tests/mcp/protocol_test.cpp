// The server's replies, byte for byte, for the edges of the protocol.

#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace varnok::mcp::testing {
namespace {

// Feeds request lines to a real server process and holds its replies, exit status and error text
// to exact expectations. Edges that need only one input and one output are rows of a table run by
// a single parameterized test; the ways the server ends, and what it keeps between requests, have
// tests of their own. Where a request must follow an earlier reply, one server stays open and
// answers line by line. The constant here is the tail of an initialize reply, down to the last
// closing brace, so each use puts the version and the id in front.
const std::string initialize_result =
    R"("result":{"protocolVersion":"2024-11-05","capabilities":{"tools":{}},"serverInfo":{"name":"varnok","version":"1"}}})";

struct ExchangeCase {
    const char* what;
    std::string input;
    std::string output;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ExchangeCase. Without it a failure would not show the description, and the test's own name is
// only a number.
void PrintTo(const ExchangeCase& c, std::ostream* out) { *out << c.what; }

class Exchange : public ::testing::TestWithParam<ExchangeCase> {};

// Compares the output as text and not as parsed JSON, since key order, spacing and the written
// form of a number such as 1.0 are part of what is checked.
TEST_P(Exchange, RepliesExactly) {
    StateRoot root;
    const auto run = run_server(GetParam().input, root.session("", "c1"));
    EXPECT_EQ(run.out, GetParam().output);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    ProtocolEdges, Exchange,
    ::testing::Values(
        ExchangeCase{"initialize without a version",
                     R"({"jsonrpc":"2.0","id":7,"method":"initialize"})"
                     "\n",
                     R"({"jsonrpc":"2.0","id":7,)" + initialize_result + "\n"},
        ExchangeCase{"a requested version of any type comes back as sent",
                     R"({"id":1,"method":"initialize","params":{"protocolVersion":3}})"
                     "\n"
                     R"({"id":2,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
                     "\n"
                     R"({"id":3,"method":"initialize","params":{"protocolVersion":null}})"
                     "\n",
                     R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":3,"capabilities":{"tools":{}},"serverInfo":{"name":"varnok","version":"1"}}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":2,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{}},"serverInfo":{"name":"varnok","version":"1"}}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":3,"result":{"protocolVersion":null,"capabilities":{"tools":{}},"serverInfo":{"name":"varnok","version":"1"}}})"
                     "\n"},
        ExchangeCase{"initialize without an id is still answered",
                     R"({"method":"initialize"})",
                     R"({"jsonrpc":"2.0","id":null,)" + initialize_result + "\n"},
        ExchangeCase{"ids of every JSON type come back unchanged, objects in their own key order",
                     R"({"id":"a-1","method":"ping"})"
                     "\n"
                     R"({"id":-3,"method":"ping"})"
                     "\n"
                     R"({"id":2.5,"method":"ping"})"
                     "\n"
                     R"({"id":1.0,"method":"ping"})"
                     "\n"
                     R"({"id":true,"method":"ping"})"
                     "\n"
                     R"({"id":[1,"x",null],"method":"ping"})"
                     "\n"
                     R"({"id":{"b":1,"a":{"d":2,"c":3}},"method":"ping"})"
                     "\n"
                     R"({"id":"é\u00e9😀","method":"ping"})"
                     "\n",
                     R"({"jsonrpc":"2.0","id":"a-1","result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":-3,"result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":2.5,"result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":1.0,"result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":true,"result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":[1,"x",null],"result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":{"b":1,"a":{"d":2,"c":3}},"result":{}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":"éé😀","result":{}})"
                     "\n"},
        ExchangeCase{"a key given twice keeps its first place and its last value",
                     R"({"id":{"a":1,"b":2,"a":3},"method":"ping","id":{"x":1,"y":2,"x":9}})"
                     "\n",
                     R"({"jsonrpc":"2.0","id":{"x":9,"y":2},"result":{}})"
                     "\n"},
        ExchangeCase{"blank lines, white space and carriage returns produce nothing of their own",
                     "\n   \t \n\r\n\xC2\xA0\xE3\x80\x80\n  {\"id\":1,\"method\":\"ping\"}  \r\n",
                     R"({"jsonrpc":"2.0","id":1,"result":{}})"
                     "\n"},
        ExchangeCase{"unknown methods: an error with an id, silence without one",
                     R"({"id":"a-1"})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":4,"method":"resources/list"})"
                     "\n"
                     R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":null,"method":"notifications/cancelled"})"
                     "\n"
                     R"({"id":5,"method":"Initialize"})"
                     "\n",
                     R"({"jsonrpc":"2.0","id":"a-1","error":{"code":-32601,"message":"Unknown method "}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":4,"error":{"code":-32601,"message":"Unknown method resources/list"}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":5,"error":{"code":-32601,"message":"Unknown method Initialize"}})"
                     "\n"},
        ExchangeCase{"values that are not objects get no reply",
                     "[1,2]\n[]\n42\n\"text\"\nnull\ntrue\n",
                     ""},
        ExchangeCase{"lines that are not one JSON value get a parse error and the server goes on",
                     "x\n{\"id\":1,\n{\"id\":1} {\"id\":2}\n{\"id\":3,\"method\":\"ping\"}\n",
                     R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error at line 1, column 1: syntax error while parsing value - invalid literal; last read: 'x'"}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error at line 1, column 9: syntax error while parsing object key - unexpected end of input; expected string literal"}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error at line 1, column 10: syntax error while parsing value - unexpected '{'; expected end of input"}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":3,"result":{}})"
                     "\n"},
        ExchangeCase{"nesting deeper than the reader allows is a parse error, not a crash",
                     std::string(100000, '[') + "\n",
                     R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"recursion limit exceeded at line 1, column 129"}})"
                     "\n"},
        ExchangeCase{"a last line without a line feed is still a line",
                     R"({"id":9,"method":"ping"})",
                     R"({"jsonrpc":"2.0","id":9,"result":{}})"
                     "\n"},
        ExchangeCase{"tools/call: a tool of another role, no name, and a value answer as pretty JSON",
                     R"({"id":1,"method":"tools/call","params":{"name":"move_task","arguments":{}}})"
                     "\n"
                     R"({"id":2,"method":"tools/call","params":{}})"
                     "\n"
                     R"({"id":3,"method":"tools/call","params":{"name":"complete","arguments":[1]}})"
                     "\n",
                     R"({"jsonrpc":"2.0","id":1,"result":{"isError":true,"content":[{"type":"text","text":"No such tool."}]}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":2,"result":{"isError":true,"content":[{"type":"text","text":"No such tool."}]}})"
                     "\n"
                     R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"{\n  \"signalled\": \"complete\",\n  \"note\": \"Written to the log. The app picks it up from the log. Nothing here can tell you when it does, or whether it already has.\"\n}"}]}})"
                     "\n"}),
    [](const ::testing::TestParamInfo<ExchangeCase>& info) { return "case" + std::to_string(info.index); });

// A parse error leaves the server running, but bytes that are not UTF-8 end it. The byte FF occurs
// nowhere in UTF-8, so the second line fails as text rather than as JSON. The first reply must
// still come out, and the third line is not answered.
TEST(ServerEnd, InvalidUtf8EndsTheServerWithStatusOne) {
    StateRoot root;
    const auto run = run_server("{\"id\":1,\"method\":\"ping\"}\n{\"id\":\"\xFF\"}\n{\"id\":2,\"method\":\"ping\"}\n",
                                root.session("", "c1"));
    EXPECT_EQ(run.out, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
    EXPECT_EQ(run.err, "stdin: stream did not contain valid UTF-8\n");
    EXPECT_EQ(run.status, 1);
}

// A write to a pipe with no reader raises SIGPIPE, which by default kills a process without a
// word. The message and the status 1 can appear only if the server outlives the signal and sees
// the write fail, with error 32 on Linux.
TEST(ServerEnd, AnOutputNobodyReadsEndsTheServerWithStatusOne) {
    StateRoot root;
    const auto run = run_server_without_reader("{\"id\":1,\"method\":\"ping\"}\n", root.session("", "c1"));
    EXPECT_EQ(run.err, "stdout: Broken pipe (os error 32)\n");
    EXPECT_EQ(run.status, 1);
}

TEST(ServerState, NoInitializeIsNeededAndItMayComeAgain) {
    StateRoot root;
    InteractiveServer server(root.session("", "c1"));
    // A successful tool result carries no isError key at all, as the last row of the table shows,
    // so its absence stands for success.
    EXPECT_EQ(server.exchange(R"({"id":1,"method":"tools/call","params":{"name":"complete"}})").find("isError"),
              std::string::npos);
    EXPECT_EQ(server.exchange(R"({"id":2,"method":"initialize"})"),
              R"({"jsonrpc":"2.0","id":2,)" + initialize_result);
    EXPECT_EQ(server.exchange(R"({"id":3,"method":"initialize"})"),
              R"({"jsonrpc":"2.0","id":3,)" + initialize_result);
}

// The same request goes twice to one process, with the project file rewritten in between. A tool
// list built once at the start, or kept after the first request, would still name only api the
// second time.
TEST(ServerState, EachToolsListReadsTheProjectAsItIsThen) {
    StateRoot root;
    root.write_project(R"({"repos":[{"name":"api"}]})");
    InteractiveServer server(root.session("", "c1"));
    const std::string request = R"({"id":1,"method":"tools/list"})";
    // The closing bracket is part of the searched text, so this matches only while api is the sole
    // repo.
    EXPECT_NE(server.exchange(request).find(R"("enum":["api"])"), std::string::npos);
    root.write_project(R"({"repos":[{"name":"api"},{"name":"web"}]})");
    EXPECT_NE(server.exchange(request).find(R"("enum":["api","web"])"), std::string::npos);
}

// The sanitizers' runtime, linked into a sanitized build, maps the maths library itself.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define VARNOK_SANITIZED_BUILD 1
#endif
#endif

// Agents start the server often: it maps the C library and nothing else (no desktop library, no
// maths or C++ runtime of the system).
TEST(ServerState, LoadsOnlyTheCLibrary) {
    StateRoot root;
    // The process has to be alive while its maps are read, since its entry under /proc goes away
    // with it, so an open server is used and not a finished run.
    InteractiveServer server(root.session("", "c1"));
    // The reply proves that the loader is done and the server is at work; maps read right after
    // the start could miss a library.
    server.exchange(R"({"id":1,"method":"tools/list"})");
    std::istringstream maps(read_file("/proc/" + std::to_string(server.pid()) + "/maps"));
    // A library is mapped in several pieces, each with a line of its own, and the set folds them
    // into one name.
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        // A line without a slash makes rfind return npos, and npos + 1 wraps to 0, so the whole
        // line is kept and the .so test drops it. A path such as /usr/lib/libc.so.6 leaves
        // libc.so.6.
        const std::string name = line.substr(line.rfind('/') + 1);
        if (name.find(".so") != std::string::npos) libraries.insert(name);
    }
    std::set<std::string> expected{"ld-linux-x86-64.so.2", "libc.so.6"};
#ifdef VARNOK_SANITIZED_BUILD
    expected.insert("libm.so.6");
#endif
    EXPECT_EQ(libraries, expected);
}

// The end of input is the normal way to stop the server: unlike the failures in the other tests it
// gives status 0, here before a single request came.
TEST(ServerEnd, ClosedInputEndsTheServerWithStatusZero) {
    StateRoot root;
    const auto run = run_server("", root.session("", ""));
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.status, 0);
}

// A regular file stands where a parent directory is needed, so the state root below it cannot be
// created. The ping was already waiting on standard input, so the empty output shows that the
// server gives up before answering anything.
TEST(ServerEnd, AStateRootThatCannotBeMadeEndsTheServerBeforeReading) {
    StateRoot root;
    write_file(root.home + "/file", "");
    const auto run = run_server("{\"id\":1,\"method\":\"ping\"}\n",
                                {{"HOME", root.home}, {"VARNOK_HOME", root.home + "/file/sub"}});
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, root.home + "/file/sub: Not a directory (os error 20)\n");
    EXPECT_EQ(run.status, 1);
}

// The environment is passed empty, with neither HOME nor VARNOK_HOME, so the server has nothing to
// take its state root from.
TEST(ServerEnd, WithoutAnyHomeTheServerDoesNotStart) {
    const auto run = run_server("", {});
    EXPECT_EQ(run.err, "HOME is not set\n");
    EXPECT_EQ(run.status, 1);
}

}  // namespace
}  // namespace varnok::mcp::testing
