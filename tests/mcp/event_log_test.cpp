// Ids and proposals.

#include "mcp/session/event_log.hpp"

#include "mcp/text/json_text.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

namespace varnok::mcp {
namespace {

// Checks that new ids have the right shape and differ, then where events and proposals are written
// and what the caller gets back. The Proposals tests share one context whose events directory is
// created fresh for each test and removed afterwards; a test picks the log by setting role and
// task on it. Proposal ids are not known in advance, so the expected texts take the id from the
// receipt.
TEST(NewId, IsEightFreshLowerCaseHexDigits) {
    const std::string first = new_id(), second = new_id();
    // regex_match has to cover the whole string, so a longer id fails as well as a shorter one.
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9a-f]{8}")));
    EXPECT_TRUE(std::regex_match(second, std::regex("[0-9a-f]{8}")));
    EXPECT_NE(first, second);
}

class Proposals : public ::testing::Test {
protected:
    void SetUp() override {
        // An array rather than a pointer to the literal, because mkdtemp overwrites the X
        // characters in place.
        char pattern[] = "/tmp/varnok-mcp-proposal-XXXXXX";
        context.events = mkdtemp(pattern);
        context.role = Role::assistant;
    }
    // remove_all treats a missing path as nothing to do, so this also works after the test that
    // deletes the directory itself.
    void TearDown() override { std::filesystem::remove_all(context.events); }
    McpContext context;
};

TEST_F(Proposals, EachSessionWritesToItsOwnLog) {
    // The task names the log only for the task and action roles, and only when it is set. An
    // assistant with task c7 still writes to assistant.jsonl.
    const struct {
        Role role;
        const char* task;
        const char* log;
    } cases[] = {
        {Role::task, "c7", "c7.jsonl"},
        {Role::action, "c7", "c7.jsonl"},
        {Role::action, "", "assistant.jsonl"},
        {Role::task, "", "assistant.jsonl"},
        {Role::assistant, "c7", "assistant.jsonl"},
    };
    for (const auto& c : cases) {
        context.role = c.role;
        context.task = c.task;
        ASSERT_TRUE(file_event(context, Json::parse(R"({"type":"complete"})")).ok());
        EXPECT_TRUE(std::filesystem::exists(context.events + "/" + c.log)) << c.log;
        // With the expected log gone, an empty directory proves nothing else was written, and the
        // next case cannot pass on a leftover file.
        std::filesystem::remove(context.events + "/" + c.log);
        EXPECT_TRUE(std::filesystem::is_empty(context.events)) << c.log;
    }
}

TEST_F(Proposals, AFiledProposalAnswersItsReceipt) {
    auto receipt = file_proposal(context, "move_task", Json::parse(R"({"tasks":["a1"],"column":"done"})"),
                                 "Move a1 to done.");
    ASSERT_TRUE(receipt.ok()) << receipt.error();
    std::ifstream log(context.events + "/assistant.jsonl");
    std::stringstream text;
    text << log.rdbuf();
    // The whole file is parsed as one value, so a second event in the log would fail here.
    const Json line = Json::parse(text.str());
    // Putting the receipt's id into the expected line ties the two together: the human's answer
    // and the log must mean the same proposal.
    EXPECT_EQ(compact_json(line.at("varnok")), R"({"type":"propose","id":")" + receipt->at("proposal").get<std::string>() +
                                                   R"(","tool":"move_task","args":{"tasks":["a1"],"column":"done"}})");
    EXPECT_EQ(compact_json(*receipt),
              R"({"proposal":")" + receipt->at("proposal").get<std::string>() +
                  R"(","status":"waiting for the human","asked":"Move a1 to done.","note":"Nothing has changed. The app picks it up from the log. Nothing here can tell you when it does, or whether it already has. It puts the question to the human with what it would cost. End your turn — you will hear back only if they say no."})");
}

TEST_F(Proposals, AProposalThatCannotBeFiledAnswersTheFilingError) {
    // Without its directory the log cannot be opened, so the call has to return the path and
    // system error instead of a receipt.
    std::filesystem::remove_all(context.events);
    auto receipt = file_proposal(context, "delete_task", Json::parse(R"({"id":"a1"})"), "Delete a1.");
    ASSERT_FALSE(receipt.ok());
    EXPECT_EQ(receipt.error(), context.events + "/assistant.jsonl: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace varnok::mcp
