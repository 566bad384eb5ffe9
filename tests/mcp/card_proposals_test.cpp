// The assistant's card proposals, black-box: the receipt, the exact "propose"
// line each files, and the refusals that file nothing.

#include "support/calls.hpp"
#include "support/proposals.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp::testing {
namespace {

// c1 waits for b1 and b1 for a1; c1 stands first, so finding that chain takes
// more than one pass over the board.
const std::string cards_in_every_state = R"({"version":2,"tasks":[
  {"id":"c1","title":"Gamma","column":"ready","startsAfter":["b1"]},
  {"id":"b1","title":"Beta","column":"backlog","startsAfter":["a1"]},
  {"id":"a1","title":"Alpha","column":"backlog","repos":["api"]},
  {"id":"r1","title":"Running","column":"development","started":true,"repos":["api","web"],
   "baseByRepo":{"api":"main","web":"main"},"targetByRepo":{"api":"release"},
   "mergeStateByRepo":{"api":"merged","web":"open"}},
  {"id":"l1","title":"Landed","column":"done","started":false,"ranAt":"2026-01-05T10:00:00Z",
   "archivedAt":"2026-01-06T00:00:00Z"},
  {"id":"n1","title":"Never","column":"review","started":false,"ranAt":""}
]})";

// Calls the card tools as an assistant without a card, against a board whose cards stand at
// different points of their life. What a tool allows depends on that point, so the tests choose
// their cards by it.
class CardProposals : public ::testing::Test {
protected:
    void SetUp() override {
        root.write_project(two_repo_project);
        // The run state is not the same as started: l1 has started false but a time in ranAt, and
        // counts as having run. In r1 the work has merged in api, into release, and is still open
        // in web.
        root.write_board(cards_in_every_state);
    }
    ToolAnswer call(const std::string& tool, const std::string& arguments) {
        return call_tool(root.session("assistant", ""), tool, arguments);
    }
    void expect_filed(const std::string& tool, const std::string& arguments, const std::string& args,
                      const std::string& asked) {
        // Reads back the proposal that this call's answer stands for; tool, arguments and question
        // must all match to the letter.
        const Filed filed = filed_proposal(root, call(tool, arguments));
        EXPECT_EQ(filed.tool, tool) << arguments;
        EXPECT_EQ(filed.args, args) << arguments;
        EXPECT_EQ(filed.asked, asked) << arguments;
    }
    void expect_refused(const std::string& tool, const std::string& arguments, const std::string& text) {
        // The lines are counted before the call because a test may have filed something already;
        // only a new line would be wrong.
        const size_t lines_before = assistant_log_lines(root);
        const ToolAnswer answer = call(tool, arguments);
        EXPECT_TRUE(answer.is_error) << tool << " " << arguments;
        EXPECT_EQ(answer.text, text) << tool << " " << arguments;
        EXPECT_EQ(assistant_log_lines(root), lines_before) << "a refusal files nothing: " << arguments;
    }
    StateRoot root;
};

TEST_F(CardProposals, MoveFilesOnlyTheCardsThatMove) {
    // r1 is already in development, so it drops out of both the arguments and the question. a1 is
    // named twice and stays twice.
    expect_filed("move_task", R"({"tasks":["a1","r1","a1"],"column":"development"})",
                 R"({"tasks":["a1","a1"],"column":"development"})", "Move Alpha, Alpha to development.");
    // A card that is done and archived can still be moved.
    expect_filed("move_task", R"({"tasks":["l1"],"column":"ready"})", R"({"tasks":["l1"],"column":"ready"})",
                 "Move Landed to ready.");
}

TEST_F(CardProposals, MoveRefusals) {
    const std::string columns = "backlog, ready, development, review, approved, done";
    // Columns are matched by exact case, so Review is not review.
    expect_refused("move_task", R"({"tasks":["a1"],"column":"Review"})",
                   "No column called Review. They are: " + columns);
    // With no cards given, none is left to move, which gets the same answer as a card that already
    // stands in the column.
    expect_refused("move_task", R"({"tasks":[],"column":"ready"})", "Already in ready.");
    expect_refused("move_task", R"({"tasks":["c1"],"column":"ready"})", "Already in ready.");
    // Only the first unknown ID is named here, while startsAfter names all of them.
    expect_refused("move_task", R"({"tasks":["a1","zz","yy"],"column":"ready"})",
                   "No card with ID zz exists on this board.");
}

TEST_F(CardProposals, UpdateFilesTheGivenFieldsInTheirOrder) {
    // Three orders meet here. The call's own is ignored, the fields are filed from title to
    // startsAfter, and the question lists them by the alphabet of their keys, which puts "what it
    // starts after" between body and ticket. Empty values are edits, and so is a title equal to
    // the present one.
    expect_filed("update_task", R"({"startsAfter":[],"ticket":"T-1","body":"","id":"a1","title":"Alpha"})",
                 R"({"id":"a1","fields":{"title":"Alpha","body":"","ticket":"T-1","startsAfter":[]}})",
                 "Edit body, what it starts after, ticket, title on Alpha.");
    // A repo named twice is filed twice, with no merging of the list.
    expect_filed("update_task", R"({"id":"a1","repos":["web","web"],"base":"main","branch":"feature/x"})",
                 R"({"id":"a1","fields":{"branch":"feature/x","base":"main","repos":["web","web"]}})",
                 "Edit base, branch, repos on Alpha.");
    expect_filed("update_task", R"({"id":"a1","branch":"fix login"})", R"({"id":"a1","fields":{"branch":"fix login"}})",
                 "Edit branch on Alpha.");
    // The ticket is the one field that a landed card still takes.
    expect_filed("update_task", R"({"id":"l1","ticket":"PROJ-1"})", R"({"id":"l1","fields":{"ticket":"PROJ-1"}})",
                 "Edit ticket on Landed.");
}

TEST_F(CardProposals, UpdateRefusals) {
    // Shared by the refusals for running and for landed cards, which differ only in the advice
    // that follows it.
    const std::string session =
        " has already had a session. The body was passed to the agent on the command line at launch, so editing the "
        "card now would change what the board says without changing what the agent was told. ";
    const std::string blank_base = "A base is a branch name. Leave it out to say nothing about where the card lands.";
    // A call passes or fails as a whole: r1 could take the ticket alone, but the body beside it
    // gets both refused. The advice follows the card's state, since a running card can still take
    // a ticket and a base, and a landed one only a ticket. Emptying startsAfter is a change as
    // well, so a started card refuses it.
    const struct {
        const char* arguments;
        std::string text;
    } cases[] = {
        {R"({"id":"a1"})",
         "Nothing to change. Pass at least one of title, body, repos, branch, base, ticket, startsAfter."},
        {R"({"id":"r1","ticket":"PROJ-1","body":"x"})",
         "Running" + session + "Send it a message instead. Its ticket and its base can still be set — pass them on "
                               "their own."},
        {R"({"id":"l1","title":"x"})",
         "Landed" + session + "It has landed, and its body is the record of what it was told. Its ticket can still be "
                              "set — pass it on its own."},
        {R"({"id":"r1","startsAfter":[]})", "Running has already started. Starts after cannot be changed."},
        {R"({"id":"a1","base":"  "})", blank_base},
        {R"({"id":"l1","base":"main"})",
         "Landed has landed. Its base is the branch its work merged into, so moving it now would say the work went "
         "somewhere it did not. Its ticket can still be set."},
        {R"({"id":"a1","repos":["Web"]})", "This project has no repo called Web. It has: api, web"},
        {R"({"id":"zz","title":"x"})", "No card with ID zz exists on this board."},
        {R"({"id":"a1","title":"x","colour":"red"})", "unknown field `colour`, expected one of `id`, `title`, `body`, "
                                                       "`repos`, `branch`, `base`, `ticket`, `startsAfter`"},
        // Bases reach git as arguments: only names git takes for a branch pass. A branch needs no
        // such check: the app makes a branch name of the text.
        {R"({"id":"a1","base":"--output=/tmp/x"})",
         "A base is a branch name, and git takes no branch called --output=/tmp/x."},
        {R"({"id":"a1","base":"main..HEAD"})", "A base is a branch name, and git takes no branch called main..HEAD."},
    };
    for (const auto& c : cases) expect_refused("update_task", c.arguments, c.text);
}

TEST_F(CardProposals, StartsAfterMayNotCloseALoop) {
    // The chain runs from c1 over b1 to a1, so letting a1 wait for c1 would leave all three
    // waiting. c1 names only b1, so the link to a1 has to be followed through.
    expect_refused("update_task", R"({"id":"a1","startsAfter":["c1"]})", "Gamma already starts after this card.");
    // n1 waits for nothing and is fine; the search must go on to b1, and the refusal names the
    // card that closes the loop.
    expect_refused("update_task", R"({"id":"a1","startsAfter":["n1","b1"]})", "Beta already starts after this card.");
    // b1 would close a loop too, but the card's own ID is reported first.
    expect_refused("update_task", R"({"id":"a1","startsAfter":["b1","a1"]})", "A card cannot start after itself.");
    // All the unknown IDs are gathered into one answer, in the order given.
    expect_refused("update_task", R"({"id":"a1","startsAfter":["zz","yy"]})",
                   "No cards with IDs zz, yy exist on this board.");
    // Waiting for a card further up the same chain is no loop.
    expect_filed("update_task", R"({"id":"c1","startsAfter":["a1","b1"]})",
                 R"({"id":"c1","fields":{"startsAfter":["a1","b1"]}})", "Edit what it starts after on Gamma.");
}

TEST_F(CardProposals, ANewBaseThatMissesAMergedRepoIsNamedInTheReceipt) {
    // r1 has merged in api into release. A base of develop would claim a landing that did not
    // happen, so api is named as left out, while web, still open, can move. The proposal is filed
    // all the same.
    const Filed filed = filed_proposal(root, call("update_task", R"({"id":"r1","base":"develop"})"));
    EXPECT_EQ(filed.args, R"({"id":"r1","fields":{"base":"develop"}})");
    EXPECT_EQ(filed.receipt.at("landed"), Json::parse(R"(["api"])"));
    EXPECT_EQ(filed.receipt.at("note"),
              "develop does not reach api: the card has merged there, and repointing would say it landed somewhere "
              "else. Every other repo on it moves. Nothing has changed. The app picks it up from the log. Nothing here "
              "can tell you when it does, or whether it already has. It puts the question to the human with what it "
              "would cost. End your turn — you will hear back only if they say no.");
    // release is where api already landed, so nothing is left behind and the receipt has no landed
    // key. It is targetByRepo that counts here, as the card's base for api is main.
    const Filed onto_target = filed_proposal(root, call("update_task", R"({"id":"r1","base":"release"})"));
    EXPECT_FALSE(onto_target.receipt.contains("landed"));
}

TEST_F(CardProposals, ReorderCountsTheWholeColumnArchivedCardsIncluded) {
    // Positions count within the card's column, not over the board: backlog holds b1 and then a1.
    // a1 already stands second, and the proposal is filed even so.
    expect_filed("reorder_task", R"({"id":"a1","position":2})", R"({"id":"a1","position":2})",
                 "Put Alpha at position 2 of backlog.");
    // l1 is archived and the only card in done, so position 1 exists only because archived cards
    // are counted.
    expect_filed("reorder_task", R"({"id":"l1","position":1})", R"({"id":"l1","position":1})",
                 "Put Landed at position 1 of done.");
    // The two values just outside the range of 1 to 2.
    for (const char* position : {"0", "3"}) {
        expect_refused("reorder_task", std::string(R"({"id":"b1","position":)") + position + "}",
                       "backlog has 2 tasks, so position must be 1 to 2.");
    }
}

TEST_F(CardProposals, DeleteTakesOnlyBacklogCards) {
    // The column decides, not whether the card ran: c1 has never started and is refused because it
    // stands in ready.
    expect_refused("delete_task", R"({"id":"c1"})",
                   "Gamma is in ready, where a card owns a branch, a worktree or a session. Only a Backlog card can be "
                   "deleted.");
    // b1 still waits for a1, which does not hold the deletion back.
    expect_filed("delete_task", R"({"id":"a1"})", R"({"id":"a1"})", "Delete Alpha from Backlog.");
}

TEST_F(CardProposals, ResetTakesOnlyCardsThatRan) {
    // The column proves nothing here: n1 stands in review, but it has neither started nor a time
    // in ranAt.
    expect_refused("reset_task", R"({"id":"n1"})",
                   "Never never ran, so there is nothing to reset. It has no session and no worktree, and nothing has "
                   "cut its branch — only its text, which update_task edits.");
    // l1 has started false as well, so it is ranAt that lets this through.
    expect_filed("reset_task", R"({"id":"l1"})", R"({"id":"l1"})", "Reset Landed to unstarted, at the top of Backlog.");
}

}  // namespace
}  // namespace varnok::mcp::testing
