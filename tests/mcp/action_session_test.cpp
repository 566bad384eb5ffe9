// The tools that file a card's review comments, command windows and fields:
// the event each appends, to which log, and the refusals that append nothing.

#include "support/calls.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp::testing {
namespace {

// The tests lean on how these cards differ: k1 spans both repos, k2 only web, and d1 is the one in
// Done. A comment on api can therefore land on k1 but not on k2.
const std::string cards_under_review = R"({"version":2,"tasks":[
  {"id":"k1","title":"Work","column":"review","repos":["api","web"]},
  {"id":"k2","title":"Other","column":"review","repos":["web"]},
  {"id":"d1","title":"Shipped","column":"done","repos":["api"]}
]})";

// Each test gets a fresh fixture and so a state root of its own. A role and a task pick the
// session a tool is called from; an empty task stands for a session without a card.
class ActionSession : public ::testing::Test {
protected:
    void SetUp() override {
        root.write_project(two_repo_project);
        root.write_board(cards_under_review);
    }
    // The answer, and the one event the call appended to `log`.
    std::pair<Json, std::string> filed(const std::string& role, const std::string& task, const std::string& tool,
                                       const std::string& arguments, const std::string& log) {
        // The log is named apart from the task because the two can differ: an assistant has no
        // card, and its events go to the log called assistant.
        const ToolAnswer answer = call_tool(root.session(role, task), tool, arguments);
        EXPECT_FALSE(answer.is_error) << answer.text;
        // Only the last event is taken, so a test may file several times into one log and still
        // see what its latest call wrote.
        const std::vector<Json> events = logged_events(root.log(log));
        EXPECT_FALSE(events.empty()) << "nothing in " << log;
        // The EXPECT lines above do not stop the test, and back() on an empty vector is undefined,
        // so this leaves before the log or the answer is read.
        if (answer.is_error || events.empty()) return {};
        return {Json::parse(answer.text), events.back().dump()};
    }
    // Checks the exact refusal text and then that no log changed. The logs are read before the
    // call, so earlier events in the same test do not matter.
    void expect_refused(const std::string& role, const std::string& task, const std::string& tool,
                        const std::string& arguments, const std::string& text) {
        const std::string logs_before = all_logs();
        const ToolAnswer answer = call_tool(root.session(role, task), tool, arguments);
        EXPECT_TRUE(answer.is_error) << arguments;
        EXPECT_EQ(answer.text, text) << tool << " " << arguments;
        EXPECT_EQ(all_logs(), logs_before) << "a refusal files nothing: " << arguments;
    }
    std::string all_logs() const {
        std::string text;
        // The log of zz is read too, though no such card is on the board, so a refusal that wrote
        // under the unknown ID would show. The bar after each log keeps an event in one log from
        // reading the same as that event in the next.
        for (const char* log : {"assistant", "k1", "d1", "zz"}) text += root.log(log) + "|";
        return text;
    }
    StateRoot root;
};

constexpr const char* pickup = "The app picks it up from the log. Nothing here can tell you when it does, or "
                               "whether it already has.";

TEST_F(ActionSession, ACommentGoesToTheCardsOwnLogOrToTheAssistantsWithItsCard) {
    // The session's own card wins over the id argument: k2 does not span api, yet the call
    // succeeds and files on k1. The line " +12 " loses its blanks and its plus sign and is filed
    // as the number 12, while the quoted context keeps its leading blanks.
    auto [answer, event] = filed("action", "k1", "add_review_comment",
                                 R"({"id":"k2","repo":"api","file":"a.c","context":"  x = 1;","line":" +12 ","body":"Why?"})",
                                 "k1");
    // The tool makes up the comment's ID, so it is read from the answer and then looked for in the
    // event; the two must name the same comment.
    const std::string id = answer.at("comment");
    EXPECT_EQ(event, R"({"type":"comment","id":")" + id +
                         R"(","repo":"api","file":"a.c","context":"  x = 1;","line":12,"body":"Why?"})");
    EXPECT_EQ(answer.dump(), R"({"comment":")" + id + R"(","task":"k1","status":"open","note":"Written to the log. )" +
                                 pickup +
                                 R"( It lands in the review pane unsent. Whether it reaches the card's agent is the human's to decide."})");

    auto [from_assistant, logged] = filed("assistant", "", "add_review_comment",
                                          R"({"id":"k2","repo":"web","file":"","context":"c","line":1.9,"body":"b"})",
                                          "assistant");
    EXPECT_EQ(logged, R"({"type":"comment","id":")" + from_assistant.at("comment").get<std::string>() +
                          R"(","repo":"web","file":"","context":"c","line":1,"body":"b","task":"k2"})");
}

TEST_F(ActionSession, CommentLines) {
    // Each line is JSON source, so the strings carry their own quotes. Numbers are cut toward
    // zero, as -2.5 becomes -2, and one too large for int64_t is held at INT64_MAX, as
    // 18446744073709551615 is. Zero and negative lines are filed as they come.
    const struct {
        const char* line;
        int64_t filed;
    } lines[] = {{"\" 12 \"", 12}, {"\"+12\"", 12}, {"\"-3\"", -3}, {"0", 0}, {"-7", -7}, {"-2.5", -2},
                 {"18446744073709551615", INT64_MAX}, {"\"9223372036854775807\"", INT64_MAX}};
    for (const auto& c : lines) {
        const std::string arguments =
            std::string(R"({"repo":"api","file":"f","context":"c","body":"b","line":)") + c.line + "}";
        auto [answer, event] = filed("action", "k1", "add_review_comment", arguments, "k1");
        EXPECT_EQ(Json::parse(event).at("line"), c.filed) << c.line;
    }
    const std::string unusable =
        "line is the number the diff shows for the quoted line — count it from the @@ header if you have to.";
    // Strings are held to stricter rules than numbers. The string "1.5" is refused where the
    // number 1.9 is cut to 1, and the string "9223372036854775808", one above INT64_MAX, is
    // refused where a larger number is held at the limit. A sign needs digits after it, and only
    // one sign may stand there.
    for (const char* line : {"true", "null", "\"1.5\"", "\"+\"", "\"\"", "\"+-3\"", "\"9223372036854775808\"", "[1]"}) {
        expect_refused("action", "k1", "add_review_comment",
                       std::string(R"({"repo":"api","file":"f","context":"c","body":"b","line":)") + line + "}",
                       unusable);
    }
}

TEST_F(ActionSession, CommentRefusals) {
    // These fields are in order, so each refusal below comes from the one argument that is wrong
    // beside them.
    const std::string valid = R"("file":"f","line":1)";
    // Repo names are matched by exact case, so API is not api.
    expect_refused("action", "k1", "add_review_comment", R"({"repo":"API","context":"c","body":"b",)" + valid + "}",
                   "Work does not span API. It spans: api, web");
    // A context of blanks alone counts as none, and so does the body in the next call.
    expect_refused("action", "k1", "add_review_comment", R"({"repo":"api","context":"  ","body":"b",)" + valid + "}",
                   "A comment is anchored by the line it quotes, so it needs one. Copy the line out of get_diff "
                   "without the leading + or -.");
    expect_refused("action", "k1", "add_review_comment", R"({"repo":"api","context":"c","body":" ",)" + valid + "}",
                   "A comment with nothing in it says nothing.");
    // The same arguments without an id pass for a session that has a card; the assistant has none
    // to fall back on.
    expect_refused("assistant", "", "add_review_comment", R"({"repo":"api","context":"c","body":"b",)" + valid + "}",
                   "Name the card by id. You have no card of your own to fall back on.");
}

TEST_F(ActionSession, AWindowIsAskedForOnTheCardsLog) {
    // The name is filed with its blanks, in the event and in the answer alike. Blanks matter only
    // when nothing else is in the name.
    auto [answer, event] =
        filed("action", "k1", "run_in_window", R"({"command":"npm run dev","name":" dev "})", "k1");
    EXPECT_EQ(event, R"({"type":"window","name":" dev ","command":"npm run dev"})");
    EXPECT_EQ(answer.dump(), std::string(R"({"window":" dev ","status":"asked for","note":"Written to the log. )") +
                                 pickup +
                                 R"( Varnok starts the line in a tmux window and it outlives this turn. Nothing waits for it and nothing reads what it prints — the window is where that is read, and the human can open it from the card."})");
}

TEST_F(ActionSession, WindowRefusals) {
    // Without a card the event would land in a log that starts no windows.
    expect_refused("action", "", "run_in_window", R"({"command":"npm run dev","name":"dev"})",
                   "This is not running against a card, so there is no card for a window to belong to, and nothing "
                   "would start it. Run the line in this turn instead.");
    // The command and the name are blank here as well, yet the answer speaks of Done: the card's
    // column is judged before the arguments.
    expect_refused("action", "d1", "run_in_window", R"({"command":" ","name":" "})",
                   "Shipped is in Done. Its worktree exists only for the length of this turn and goes when the turn "
                   "ends, so there is nowhere here for a line that outlives it to run.");
    expect_refused("action", "k1", "run_in_window", R"({"command":" ","name":"dev"})",
                   "A window with no line in it does nothing.");
    // The \t is a JSON escape, so the tool receives a name made of one tab, which counts as no
    // name.
    expect_refused("action", "k1", "run_in_window", R"({"command":"make","name":"\t"})",
                   "The window needs a name. It is the window's identity: starting the same name again replaces what "
                   "is in it, which is what makes a second run a restart.");
    // A session may be opened for a card that the board does not hold; the call is then refused by
    // that ID.
    expect_refused("action", "zz", "run_in_window", R"({"command":"make","name":"m"})",
                   "No card with ID zz exists on this board.");
}

TEST_F(ActionSession, FieldsWriteTheTicketBeforeTheBase) {
    const std::string note = std::string("Written to the log. ") + pickup +
                             " On a card that has started, a base moves where the work lands and leaves the fork "
                             "point alone, so the diff stays what it was.";
    auto [both, event] = filed("action", "k1", "set_task_fields", R"({"base":"release/2","ticket":"PROJ-9"})", "k1");
    // The event puts ticket before base although the call gave base first, while the answer's
    // wrote list has base first. Both are compared as text, so a change of either order fails
    // here.
    EXPECT_EQ(event, R"({"type":"fields","ticket":"PROJ-9","base":"release/2"})");
    EXPECT_EQ(both.dump(), R"({"task":"k1","wrote":["base","ticket"],"note":")" + note + "\"}");
    // An empty ticket is a value and is filed as one. Leaving the key out, or passing null, says
    // nothing about the ticket.
    auto [ticket, cleared] = filed("action", "k1", "set_task_fields", R"({"ticket":""})", "k1");
    EXPECT_EQ(cleared, R"({"type":"fields","ticket":""})");
    EXPECT_EQ(ticket.at("wrote").dump(), R"(["ticket"])");
}

TEST_F(ActionSession, FieldsRefusals) {
    const std::string blank = "A base is a branch name. Leave it out to say nothing about where the card lands.";
    expect_refused("action", "", "set_task_fields", R"({"ticket":"T"})",
                   "This is not running against a card, so there is none to read.");
    expect_refused("action", "k1", "set_task_fields", "{}", "Nothing to write. Pass a ticket, a base, or both.");
    // Null counts as not given, so two nulls are refused just like an empty object.
    expect_refused("action", "k1", "set_task_fields", R"({"ticket":null,"base":null})",
                   "Nothing to write. Pass a ticket, a base, or both.");
    // A good ticket does not carry a bad base through: the whole call is refused and the ticket is
    // not filed either.
    expect_refused("action", "k1", "set_task_fields", R"({"ticket":"T","base":"  "})", blank);
    // Git allows no branch name that begins with a dash; as an argument it would read as an
    // option.
    expect_refused("action", "k1", "set_task_fields", R"({"base":"--upload-pack=x"})",
                   "A base is a branch name, and git takes no branch called --upload-pack=x.");
    // The ~1 makes this an expression for a parent commit, which git does not allow in a branch
    // name.
    expect_refused("action", "k1", "set_task_fields", R"({"base":"main~1"})",
                   "A base is a branch name, and git takes no branch called main~1.");
}

}  // namespace
}  // namespace varnok::mcp::testing
