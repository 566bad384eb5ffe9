// Many servers appending to one log at once, and a bounded run of random and
// mangled lines.

#include "support/calls.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

namespace varnok::mcp::testing {
namespace {

// Puts the server under load in two ways: sixteen processes append to one card's log at the same
// time, and one process reads three thousand random lines. The calls of the first test are built
// here, each with a comment text that comes back in the log and so shows which calls arrived. The
// second test breaks valid requests at random and checks the shape of whatever is answered. Both
// tests use fixed seeds, so a failing run can be repeated with the same input.
std::string reply_call(int id, const std::string& comment, size_t body_size) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) +
           R"(,"method":"tools/call","params":{"name":"reply","arguments":{"comment":")" + comment +
           R"(","body":")" + std::string(body_size, 'x') + "\"}}}\n";
}

TEST(ConcurrentAppends, EveryLineArrivesWholeAndNoneIsLost) {
    StateRoot root;
    constexpr int servers = 16;
    constexpr int calls_each = 40;
    std::mt19937 random(7);
    std::vector<ServerProcess> running;
    running.reserve(servers);
    for (int s = 0; s < servers; ++s) {
        std::string input;
        for (int c = 0; c < calls_each; ++c) {
            // Bodies up to the 64 KiB one argument may hold, far beyond what a pipe or a page would write at once.
            const size_t body_size = (c % 8 == 0) ? 65536 : random() % 4096;
            // Server and call number make each comment unique, as in s3-17, so the 16 * 40 = 640
            // calls can be counted as distinct texts in the log.
            input += reply_call(c, "s" + std::to_string(s) + "-" + std::to_string(c), body_size);
        }
        running.emplace_back(input, root.session("", "c7"));
    }
    // Waiting starts only once all servers have been started; waiting inside the first loop would
    // run them one after another and no appends would overlap.
    for (auto& server : running) {
        const ServerRun run = server.wait();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(lines_of(run.out).size(), static_cast<size_t>(calls_each));
    }

    std::set<std::string> comments;
    for (const Json& event : logged_events(root.log("c7"))) {
        EXPECT_EQ(event.at("type"), "reply");
        comments.insert(event.at("comment").get<std::string>());
    }
    EXPECT_EQ(comments.size(), static_cast<size_t>(servers * calls_each));
}

// Whole UTF-8 characters to build mangled lines from.
std::vector<std::string> characters_of(const std::string& text) {
    std::vector<std::string> characters;
    for (size_t at = 0; at < text.size();) {
        size_t length = 1;
        // Without the cast a lead byte would be negative where char is signed, and characters
        // outside ASCII would be split into single bytes.
        const auto lead = static_cast<unsigned char>(text[at]);
        // Tested from the highest down, since F0 also passes the lower bounds: é starts with C3
        // and takes 2 bytes, 😀 with F0 and takes 4. The text must be valid UTF-8, as the bytes
        // after the lead are not looked at.
        if (lead >= 0xF0) length = 4;
        else if (lead >= 0xE0) length = 3;
        else if (lead >= 0xC0) length = 2;
        characters.push_back(text.substr(at, length));
        at += length;
    }
    return characters;
}

// Edits whole characters and not bytes, because a line that is not UTF-8 would end the server and
// leave the rest of the input unanswered. The alphabet has no line feed either, so one line stays
// one line and the count kept by the test below holds.
std::string mangled(const std::string& line, std::mt19937& random) {
    static const std::vector<std::string> alphabet = characters_of(R"({}[]":,\ 0123456789-+.eEtrufalsn)"
                                                                   "abcxyz\t\x01\x1f\r" "é😀\xC2\xA0");
    std::vector<std::string> characters = characters_of(line);
    const int edits = 1 + static_cast<int>(random() % 4);
    // An erase or a cut at position 0 can leave nothing, and a remainder by zero would be
    // undefined, so the edits stop there.
    for (int e = 0; e < edits && !characters.empty(); ++e) {
        const size_t at = random() % characters.size();
        switch (random() % 4) {
            case 0: characters.erase(characters.begin() + at); break;
            case 1: characters.insert(characters.begin() + at, alphabet[random() % alphabet.size()]); break;
            case 2: characters.resize(at); break;
            default: characters[at] = alphabet[random() % alphabet.size()]; break;
        }
    }
    std::string text;
    for (const auto& character : characters) text += character;
    return text;
}

TEST(RandomLines, TheServerAnswersOnlyWithRepliesAndNeverFalls) {
    StateRoot root;
    root.write_project(two_repo_project);
    root.write_board(R"({"tasks":[{"id":"c7","title":"T","column":"review"}],"selected":"c7"})");
    const std::vector<std::string> corpus = {
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})",
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"jsonrpc":"2.0","id":"x","method":"tools/list"})",
        R"({"jsonrpc":"2.0","id":2,"method":"ping"})",
        R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"list_tasks","arguments":{"column":["review"],"q":"t","limit":5}}})",
        R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"get_task","arguments":{"id":"c7"}}})",
        R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"selected_task","arguments":{}}})",
        R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{"name":"create_task","arguments":{"title":"a","body":"b","repos":["api"],"startsAfter":["c7"]}}})",
        R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"reply","arguments":{"comment":"k","body":[1,{"a":null}]}}})",
        R"({"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"complete","arguments":{}}})",
        R"({"jsonrpc":"2.0","id":[1,{"b":2}],"method":"tools/call","params":{"name":"move_task"}})",
    };
    std::mt19937 random(20261214);
    std::string input;
    size_t lines = 0;
    for (int i = 0; i < 3000; ++i, ++lines) {
        const std::string& line = corpus[random() % corpus.size()];
        input += (random() % 5 == 0 ? line : mangled(line, random)) + "\n";
    }
    const std::string cwd = fresh_directory();
    const ServerRun run = run_server(input, root.session("", "c7"), cwd);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    // The server ran in a fresh directory, so a file left in its working directory would show
    // here.
    EXPECT_TRUE(std::filesystem::is_empty(cwd));

    const auto replies = lines_of(run.out);
    // A line gets at most one reply; notifications, blank lines and values that are not objects
    // get none, so there may be fewer. The floor of 3000 / 2 = 1500 catches a server that falls
    // silent partway.
    EXPECT_LE(replies.size(), lines);
    EXPECT_GT(replies.size(), lines / 2);
    for (const std::string& line : replies) {
        const Json reply = Json::parse(line);
        ASSERT_TRUE(reply.is_object()) << line;
        std::vector<std::string> keys;
        for (const auto& [key, value] : reply.items()) keys.push_back(key);
        // ASSERT guards the three index accesses that follow.
        ASSERT_EQ(keys.size(), 3u) << line;
        EXPECT_EQ(keys[0], "jsonrpc");
        EXPECT_EQ(keys[1], "id");
        EXPECT_TRUE(keys[2] == "result" || keys[2] == "error") << line;
        EXPECT_EQ(reply.at("jsonrpc"), "2.0");
        EXPECT_EQ(line, reply.dump()) << "replies are compact";
    }
    logged_events(root.log("c7"));  // every line the tools filed is whole
}

}  // namespace
}  // namespace varnok::mcp::testing
