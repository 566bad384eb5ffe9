// The card tools of every role, black-box: what they answer and what they leave
// in the event logs.

#include "support/calls.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::mcp::testing {
namespace {

// Each custom column names the column it follows. qa and qa2 both follow review and keep their
// order here, and ship follows approved. x asks for a place after done and gets none:
// ListTasksRefusals shows the resulting column list without it, and naming it is refused.
const std::string project_with_columns =
    R"({"name":"P","repos":[{"name":"api"},{"name":"web"}],"columns":[
        {"id":"qa","after":"review"},{"id":"ship","after":"approved"},{"id":"x","after":"done"},{"id":"qa2","after":"review"}]})";

// Board order d1, r1, b1, r2, z1, q1, a1 (archived), s1.
const std::string board = R"({"version":2,"selected":"r1","tasks":[
  {"id":"d1","title":"Done thing","column":"done","createdAt":"2026-01-01T00:00:00Z"},
  {"id":"r1","title":"Fix the API client","body":"Retry on 503","column":"review","repos":["api","web"],
   "ticket":"PROJ-1","branch":"varnok/r1-fix","startsAfter":["b1"],"lastActedAt":"","createdAt":"2026-01-02T00:00:00Z",
   "baseByRepo":{"api":"main","web":"main"},"targetByRepo":{"api":"release","web":""},
   "mergeStateByRepo":{"api":"merged","web":"blocked"},"mergeBlocked":"conflict in web",
   "draft":[{"id":"c1","resolved":true},{"id":"c2"},"odd"]},
  {"id":"b1","title":"Backlog item","column":"backlog","repos":null},
  {"id":"r2","title":"Second review","column":"review","ticket":"api-12","lastActedAt":"2026-02-01T00:00:00Z"},
  {"id":"z1","title":"Orphan","column":"gone"},
  {"id":"q1","title":"In QA","column":"qa2"},
  {"id":"a1","title":"Archived API work","column":"done","archivedAt":"2026-03-01T00:00:00Z"},
  {"id":"s1","title":"Shipping","column":"ship","archivedAt":""}
]})";

// Lists `levels` deep: "[[]]" for 2.
std::string nested_lists(size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

// Fixture for the card tools. A test makes a state root, runs tools through call, and then reads
// the answer text, the event logs or the files below the root. GoogleTest builds a new fixture for
// each test, so logs and rewritten boards don't carry over from one test to the next, though they
// do build up within one.
class CardTools : public ::testing::Test {
protected:
    // Both files must be in place before a tool runs. Tests that need another project or board
    // write over these afterwards.
    void SetUp() override {
        root.write_project(project_with_columns);
        root.write_board(board);
    }
    // The defaults give a session without a role that works on card r1, so events filed through a
    // plain call land in the log named r1. An empty task stands for a session with no card.
    ToolAnswer call(const std::string& tool, const std::string& arguments, const std::string& role = "",
                    const std::string& task = "r1") {
        return call_tool(root.session(role, task), tool, arguments);
    }
    // Returns the ids in the order the tool answered them, so comparisons check the sorting as
    // well as the filter. It uses EXPECT because ASSERT needs a function returning void. After a
    // refusal the parse throws on the plain text, which also fails the test.
    std::vector<std::string> listed_ids(const std::string& arguments) {
        const ToolAnswer answer = call("list_tasks", arguments);
        EXPECT_FALSE(answer.is_error) << answer.text;
        const Json listed = Json::parse(answer.text);
        std::vector<std::string> ids;
        for (const Json& task : listed.at("tasks")) ids.push_back(task.at("id"));
        return ids;
    }
    StateRoot root;
};

using Ids = std::vector<std::string>;

TEST_F(CardTools, ListTasksGoesInBoardOrderWithUnknownColumnsLast) {
    // Sorted by column position, then by place in the file: r1 stands before r2, and d1, first in
    // the file, moves behind s1. z1 names a column that doesn't exist and goes last instead of
    // being dropped. a1 is archived and left out, while s1 stays because an empty archivedAt
    // doesn't count as archived.
    EXPECT_EQ(listed_ids("{}"), (Ids{"b1", "r1", "r2", "q1", "s1", "d1", "z1"}));
    // archived adds archived cards to the others rather than listing them alone: a1 joins d1 in
    // done, still ahead of z1.
    EXPECT_EQ(listed_ids(R"({"archived":true})"), (Ids{"b1", "r1", "r2", "q1", "s1", "d1", "a1", "z1"}));
    // The filter's own order has no effect: done is asked for first, yet b1 from backlog leads.
    EXPECT_EQ(listed_ids(R"({"column":["done","backlog"]})"), (Ids{"b1", "d1"}));
    EXPECT_EQ(listed_ids(R"({"column":"review","limit":1})"), (Ids{"r1"}));
    // An empty list of columns means the same as no column given, unlike an empty string, which
    // ListTasksRefusals expects to be refused as an unknown column.
    EXPECT_EQ(listed_ids(R"({"column":[]})"), listed_ids(R"({"column":null})"));
    // The query is trimmed and matched without regard to case. r1 has API in its title, while r2
    // matches through its ticket, api-12, as nothing else on that card contains the text.
    EXPECT_EQ(listed_ids(R"({"q":"  API "})"), (Ids{"r1", "r2"}));
    EXPECT_EQ(listed_ids(R"({"q":"api","archived":true})"), (Ids{"r1", "r2", "a1"}));
    // A query of blanks trims to nothing and filters nothing, which leaves the seven cards that
    // aren't archived.
    EXPECT_EQ(listed_ids(R"({"q":"   "})").size(), 7u);
}

TEST_F(CardTools, ListTasksCountsEveryMatchAndShowsCompactViews) {
    // Three cards match (b1, r1 and r2) and the limit shows two. count must stay 3, so a caller
    // can tell that the list was cut.
    const ToolAnswer answer = call("list_tasks", R"({"column":["review","backlog"],"limit":2})");
    // Compares the raw text, so key order, indentation and explicit nulls are part of what is
    // checked. r1's empty lastActedAt falls back to its createdAt, while b1 has neither and shows
    // null. A null repos stays null, but a missing startsAfter becomes an empty list. r1's draft
    // has three entries and comments says 2, so that number isn't the plain length of the list.
    EXPECT_EQ(answer.text, R"({
  "count": 3,
  "tasks": [
    {
      "id": "b1",
      "title": "Backlog item",
      "column": "backlog",
      "repos": null,
      "ticket": null,
      "branch": null,
      "startsAfter": [],
      "comments": 0,
      "lastActedAt": null,
      "archivedAt": null
    },
    {
      "id": "r1",
      "title": "Fix the API client",
      "column": "review",
      "repos": [
        "api",
        "web"
      ],
      "ticket": "PROJ-1",
      "branch": "varnok/r1-fix",
      "startsAfter": [
        "b1"
      ],
      "comments": 2,
      "lastActedAt": "2026-01-02T00:00:00Z",
      "archivedAt": null
    }
  ]
})");
}

TEST_F(CardTools, ListTasksRefusals) {
    // The order is part of the message: the custom columns stand directly behind the ones they
    // follow, and done stays last.
    const std::string columns = "backlog, ready, development, review, qa, qa2, approved, ship, done";
    // A column of the wrong type gets the message about its shape, while a wrong entry inside a
    // list is treated as an unknown name and printed as text, so 5 reads as "No column called 5".
    const struct {
        const char* arguments;
        std::string text;
    } cases[] = {
        {R"({"limit":0})", "The limit is how many tasks to answer with, so it is 1 or more."},
        {R"({"limit":-3})", "The limit is how many tasks to answer with, so it is 1 or more."},
        {R"({"column":5})", "column names the columns to list, so it is a column id or a list of them."},
        {R"({"column":{"a":1}})", "column names the columns to list, so it is a column id or a list of them."},
        {R"({"column":""})", "No column called . They are: " + columns},
        {R"({"column":["review",5]})", "No column called 5. They are: " + columns},
        {R"({"column":"x"})", "No column called x. They are: " + columns},
    };
    for (const auto& c : cases) {
        const ToolAnswer answer = call("list_tasks", c.arguments);
        EXPECT_TRUE(answer.is_error) << c.arguments;
        EXPECT_EQ(answer.text, c.text) << c.arguments;
    }
}

TEST_F(CardTools, ABoardOnlyTheFullReaderTakesListsTheSame) {
    // Taken from the untouched board before it is rewritten, as the baseline for the second
    // reading.
    const std::string fast = call("list_tasks", R"({"archived":true,"q":"a"})").text;
    // A byte-order mark and an integer too large for 64 bits are left to the full reader.
    root.write_board("\xEF\xBB\xBF" + board.substr(0, board.size() - 1) + R"(,"big":18446744073709551616})");
    // The added number is 2 to the power of 64, one more than an unsigned 64-bit integer can hold.
    // Neither it nor the byte-order mark may change the listing by a single character.
    EXPECT_EQ(call("list_tasks", R"({"archived":true,"q":"a"})").text, fast);
    root.write_board(board.substr(0, board.size() - 3));
    EXPECT_EQ(call("list_tasks", "{}").text,
              root.project + "/board.json: parse error at line 13, column 65: syntax error while parsing array - "
                             "unexpected end of input; expected ']'");
}

TEST_F(CardTools, ListTasksOnAMissingBoardNamesTheFile) {
    // SetUp wrote a board, so it has to be removed to get the missing-file case. The tool must
    // answer with an error that carries the full path, not with an empty list.
    std::filesystem::remove(root.project + "/board.json");
    const ToolAnswer answer = call("list_tasks", "{}");
    EXPECT_TRUE(answer.is_error);
    EXPECT_EQ(answer.text, root.project + "/board.json: No such file or directory (os error 2)");
}

TEST_F(CardTools, ListTasksDefaultsToFiftyRows) {
    std::string cards;
    // The comma goes in front of each card but the first, which keeps the list valid JSON. All the
    // cards share one column, so the expected order is simply k0 to k59.
    for (int i = 0; i < 60; ++i) cards += std::string(i ? "," : "") + R"({"id":"k)" + std::to_string(i) + R"(","column":"ready"})";
    root.write_board(R"({"tasks":[)" + cards + "]}");
    const Json answer = Json::parse(call("list_tasks", "{}").text);
    // count covers all 60 matches though 50 rows are sent. Index 49 holding k49 shows that the cut
    // takes the first rows in order.
    EXPECT_EQ(answer.at("count"), 60);
    EXPECT_EQ(answer.at("tasks").size(), 50u);
    EXPECT_EQ(answer.at("tasks").at(49).at("id"), "k49");
}

TEST_F(CardTools, GetTaskAnswersTheWholeDetail) {
    const ToolAnswer answer = call("get_task", R"({"id":"r1"})");
    ASSERT_FALSE(answer.is_error) << answer.text;
    const Json detail = Json::parse(answer.text);
    std::vector<std::string> keys;
    for (const auto& [key, value] : detail.items()) keys.push_back(key);
    // A vector comparison, so the order of the keys counts. The first ten are the keys of the
    // compact view in list_tasks, and the detail adds eight more behind them.
    EXPECT_EQ(keys, (Ids{"id", "title", "column", "repos", "ticket", "branch", "startsAfter", "comments",
                         "lastActedAt", "archivedAt", "body", "baseByRepo", "targetByRepo", "mergeStateByRepo",
                         "landed", "notLanded", "mergeBlocked", "reachedReviewBy"}));
    // Here comments is the card's draft list itself, passed on whole, with the resolved entry and
    // the bare string "odd" included. In the compact view the same key holds a number.
    EXPECT_EQ(detail.at("comments").dump(), R"([{"id":"c1","resolved":true},{"id":"c2"},"odd"])");
    EXPECT_EQ(detail.at("body"), "Retry on 503");
    // web's target is an empty string on the board, so the answer fills in its base, main. api
    // keeps release because that target is set.
    EXPECT_EQ(detail.at("targetByRepo").dump(), R"({"api":"release","web":"main"})");
    // Repos are split by merge state: api is merged and so landed, web is blocked and so not
    // landed.
    EXPECT_EQ(detail.at("landed").dump(), R"(["api"])");
    EXPECT_EQ(detail.at("notLanded").dump(), R"(["web"])");
    EXPECT_EQ(detail.at("mergeBlocked"), "conflict in web");
    EXPECT_TRUE(detail.at("reachedReviewBy").is_null());
}

TEST_F(CardTools, GetTaskFallsBackToTheSessionsOwnCard) {
    // A missing, empty or null id falls back to the session's card. The third check runs as b1, so
    // a tool that merely picked the selected card r1 would fail it.
    EXPECT_EQ(call("get_task", "{}").text, call("get_task", R"({"id":"r1"})").text);
    EXPECT_EQ(call("get_task", R"({"id":""})").text, call("get_task", R"({"id":"r1"})").text);
    EXPECT_EQ(call("get_task", R"({"id":null})", "", "b1").text, call("get_task", R"({"id":"b1"})").text);
    // With neither an id nor a card of its own, the lookup runs on an empty id. That is why the
    // expected message has two spaces in a row.
    const ToolAnswer none = call("get_task", "{}", "action", "");
    EXPECT_TRUE(none.is_error);
    EXPECT_EQ(none.text, "No card with ID  exists on this board.");
}

TEST_F(CardTools, SelectedTaskSaysWhetherTheCardIsYours) {
    Json mine = Json::parse(call("selected_task", "{}", "", "r1").text);
    EXPECT_EQ(mine.at("id"), "r1");
    // yours has to be the last key, added behind the card's own ones.
    EXPECT_EQ(std::prev(mine.end()).key(), "yours");
    EXPECT_EQ(mine.at("yours"), true);
    // The selected card is still r1. Only the session's card changed, and that alone decides
    // yours.
    EXPECT_EQ(Json::parse(call("selected_task", "{}", "", "b1").text).at("yours"), false);

    // An empty selection gets a null and a note, while the id of a card that is gone gets the
    // usual unknown-card message.
    root.write_board(R"({"tasks":[],"selected":""})");
    EXPECT_EQ(call("selected_task", "{}").text,
              "{\n  \"selected\": null,\n  \"note\": \"The human has the board open with no card chosen.\"\n}");
    root.write_board(R"({"tasks":[],"selected":"gone"})");
    EXPECT_EQ(call("selected_task", "{}").text, "No card with ID gone exists on this board.");
    // The board still selects the missing card, yet the answer complains about the argument, so
    // arguments are checked before the selection is looked up.
    EXPECT_EQ(call("selected_task", R"({"x":1})").text, "unknown field `x`, there are no fields");
}

TEST_F(CardTools, CreateTaskFilesACreateEvent) {
    const ToolAnswer answer = call("create_task", R"({"title":"New","body":"Do it","ticket":"","base":""})");
    ASSERT_FALSE(answer.is_error) << answer.text;
    const Json reply = Json::parse(answer.text);
    const auto events = logged_events(root.log("r1"));
    ASSERT_EQ(events.size(), 1u);
    // The empty ticket and base are left out of the event instead of being filed as empty strings.
    // The repos weren't given, so both of the project's repos are filled in, and start is written
    // out as false. The id must be the one in the reply, since a caller uses it in later calls.
    EXPECT_EQ(events[0].dump(), R"({"type":"create","id":")" + reply.at("id").get<std::string>() +
                                    R"(","title":"New","body":"Do it","repos":["api","web"],"start":false})");
    EXPECT_EQ(reply.at("column"), "backlog");
    EXPECT_EQ(reply.at("note"),
              "Filed to the log. The app picks it up from the log. Nothing here can tell you when it does, or whether "
              "it already has. show_task on this id works straight away — it writes to the same log, and the app "
              "files the card first.");
}

// A value nesting lists and objects more than 100 levels deep is held aside by the app, which reads
// the rest of its board: the tools read the board as it does, however deep the value nests.
TEST_F(CardTools, AValueNestedTooDeepIsLeftOutAndTheBoardReadsOn) {
    // Brackets the limit from both sides: 100 levels are read and 101 are not. The depth is that
    // of the value itself, because the same text is read at 100 both at the top of the board and
    // inside a card, where it sits deeper in the file. The large depth makes sure that nesting far
    // past the limit still gets an answer.
    const struct {
        size_t levels;
        bool read;
    } depths[] = {{100, true}, {101, false}, {127, false}, {50'000, false}};
    for (const auto& depth : depths) {
        const std::string deep = nested_lists(depth.levels);
        // An entry of the cards that is no card, held aside when too deep, is listed otherwise.
        const std::string no_card = depth.read ? "" : deep + ",";
        // The deep value sits in up to three places: an unknown key of the board, an entry among
        // the cards, and c1's draft. Losing any of them must not take the cards around it along.
        root.write_board(R"({"version":2,"selected":"c1","odd":)" + deep + R"(,"tasks":[)" + no_card +
                         R"({"id":"c1","title":"Deep","column":"review","draft":)" + deep +
                         R"(},{"id":"c2","title":"Plain","column":"backlog"}]})");
        const std::string at = std::to_string(depth.levels) + " levels";

        EXPECT_EQ(listed_ids("{}"), (Ids{"c2", "c1"})) << at;
        const ToolAnswer card = call("get_task", R"({"id":"c1"})");
        ASSERT_FALSE(card.is_error) << at << ": " << card.text;
        const Json detail = Json::parse(card.text);
        EXPECT_EQ(detail.at("title"), "Deep") << at;
        // Within the limit the draft comes back unchanged. Beyond it, c1 reads as a card without
        // comments and keeps its title.
        EXPECT_EQ(detail.at("comments").dump(), depth.read ? deep : "[]") << at;
        EXPECT_EQ(Json::parse(call("selected_task", "{}").text).at("title"), "Deep") << at;
        EXPECT_EQ(Json::parse(call("get_task", R"({"id":"c2"})").text).at("title"), "Plain") << at;

        const ToolAnswer filed = call("create_task", R"({"title":"New","body":"Do it"})");
        EXPECT_FALSE(filed.is_error) << at << ": " << filed.text;
    }
    // The rounds share one root, so r1's log grows by one event per depth and ends with four.
    EXPECT_EQ(logged_events(root.log("r1")).size(), std::size(depths));
}

// The app writes nothing into a board whose frame it cannot read, so a line filed
// then would never be applied: every filing tool refuses, naming the file and why.
TEST_F(CardTools, NothingIsFiledIntoABoardTheAppCannotWrite) {
    // Each entry pairs a board that parses but has the wrong frame with the fault the refusal must
    // name. The second adds a value nested too deep, which must not hide the fault in tasks.
    const struct {
        std::string board;
        const char* fault;
    } boards[] = {
        {R"({"version":2,"tasks":{"c1":{"id":"c1","title":"Keep me"}}})", R"("tasks" is an object, not a list)"},
        {R"({"version":2,"tasks":{"c1":{"id":"c1"}},"deep":)" + nested_lists(50'000) + "}", R"("tasks" is an object, not a list)"},
        {R"({"version":2,"tasks":"c1"})", R"("tasks" is a text, not a list)"},
        {R"({"version":2,"tasks":[],"assistant":["s-0"]})", R"("assistant" is a list, not an object)"},
        {R"([{"id":"c1","title":"Keep me"}])", "the board is a list, not an object"},
    };
    // Covers both logs: a session without a role writes to r1's, the assistant to its own. None of
    // these boards holds r1 as a card, but the complaint must be about the frame.
    const struct {
        const char* tool;
        const char* arguments;
        const char* role;
        const char* log;
    } filings[] = {
        {"create_task", R"({"title":"New","body":"Do it"})", "", "r1"},
        {"complete", "{}", "", "r1"},
        {"create_task", R"({"title":"New","body":"Do it"})", "assistant", "assistant"},
    };
    for (const auto& b : boards) {
        root.write_board(b.board);
        for (const auto& filing : filings) {
            const ToolAnswer answer = call(filing.tool, filing.arguments, filing.role);
            EXPECT_TRUE(answer.is_error) << filing.tool << " " << b.board;
            EXPECT_EQ(answer.text, root.project + "/board.json: " + b.fault +
                                       ". The app writes nothing into this board until a person mends the file, so "
                                       "nothing was filed.")
                << filing.tool;
            EXPECT_EQ(root.log(filing.log), "") << filing.tool << " " << b.board;
        }
        // The refusal must leave the faulty file exactly as it was, byte for byte, so that a
        // person can still mend it.
        EXPECT_EQ(read_file(root.project + "/board.json"), b.board);
    }
}

TEST_F(CardTools, CreateTaskWithEveryField) {
    const ToolAnswer answer = call(
        "create_task",
        R"({"title":"T","body":"B","repos":["web","web"],"ticket":"P-1","base":"dev","startsAfter":["b1","r1"],"start":true})");
    ASSERT_FALSE(answer.is_error) << answer.text;
    const Json reply = Json::parse(answer.text);
    EXPECT_EQ(reply.at("column"), "ready");
    // web is given twice and filed twice, so repeats aren't merged. With start true the card goes
    // to ready, not backlog. The optional fields follow start in the event, and both ids in
    // startsAfter are cards on the board.
    EXPECT_EQ(logged_events(root.log("r1")).at(0).dump(),
              R"({"type":"create","id":")" + reply.at("id").get<std::string>() +
                  R"(","title":"T","body":"B","repos":["web","web"],"start":true,"ticket":"P-1","base":"dev","startsAfter":["b1","r1"]})");
}

TEST_F(CardTools, CreateTaskRefusalsFileNothing) {
    // Repos and cards that aren't known are named together in the order given, leaving out the
    // known ones: n1 and n2 are reported, b1 is not. A blank base is refused, whereas
    // CreateTaskFilesACreateEvent shows an empty one counting as not given.
    const struct {
        std::string role;
        const char* arguments;
        const char* text;
    } cases[] = {
        {"", R"({"title":"T"})", "missing field `body`"},
        {"", R"({"title":"T","body":"B","repos":["web","docs","x"]})",
         "This project has no repo called docs, x. It has: api, web"},
        {"", R"({"title":"T","body":"B","startsAfter":["b1","nope"]})", "No card with ID nope exists on this board."},
        {"", R"({"title":"T","body":"B","startsAfter":["n1","b1","n2"]})",
         "No cards with IDs n1, n2 exist on this board."},
        {"assistant", R"({"title":"T","body":"B","start":true})",
         "The assistant files cards to Backlog only, so create_task takes no start. File the card without it, then "
         "propose moving it to Ready with move_task; the human confirms the start."},
        // A base reaches git as an argument.
        {"", R"({"title":"T","body":"B","base":"--orphan"})",
         "A base is a branch name, and git takes no branch called --orphan."},
        {"", R"({"title":"T","body":"B","base":"   "})",
         "A base is a branch name. Leave it out to say nothing about where the card lands."},
    };
    for (const auto& c : cases) {
        const ToolAnswer answer = call("create_task", c.arguments, c.role);
        EXPECT_TRUE(answer.is_error) << c.arguments;
        EXPECT_EQ(answer.text, c.text);
    }
    // Two different cases: a project without a repos key has none to fill in, while one with an
    // empty list is asked for a repo it doesn't have, which leaves the list in the message empty.
    root.write_project(R"({"name":"P"})");
    EXPECT_EQ(call("create_task", R"({"title":"T","body":"B"})").text, "This project names no repos.");
    root.write_project(R"({"name":"P","repos":[]})");
    EXPECT_EQ(call("create_task", R"({"title":"T","body":"B","repos":["a"]})").text,
              "This project has no repo called a. It has: ");
    // Checks that the log files don't exist at all, which is stricter than empty logs: a refusal
    // mustn't even create one. Both roles used above are covered.
    EXPECT_FALSE(std::filesystem::exists(root.events + "/r1.jsonl"));
    EXPECT_FALSE(std::filesystem::exists(root.events + "/assistant.jsonl"));
}

TEST_F(CardTools, TheAssistantFilesToItsOwnLogAndMayNotStart) {
    // An explicit false is accepted from the assistant; the refusal is for true. The session also
    // has a card, r1, but the role decides the log.
    const ToolAnswer filed = call("create_task", R"({"title":"T","body":"B","start":false})", "assistant", "r1");
    ASSERT_FALSE(filed.is_error) << filed.text;
    EXPECT_EQ(logged_events(root.log("assistant")).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(root.events + "/r1.jsonl"));
}

TEST_F(CardTools, AFiledCardIsKnownToItsOwnSessionOnly) {
    // The board file is never rewritten in this test, so the title in the next answer must come
    // from what was filed, not from the board.
    const std::string id = Json::parse(call("create_task", R"({"title":"Fresh card","body":"B"})", "assistant").text).at("id");
    EXPECT_EQ(call("get_task", R"({"id":")" + id + "\"}", "assistant").text,
              "Task " + id + " is Fresh card. It was filed to the log. The board has not read it yet. Try again in a moment.");
    const ToolAnswer shown = call("show_task", R"({"id":")" + id + "\"}", "assistant");
    EXPECT_FALSE(shown.is_error) << shown.text;
    // Another session gets the plain unknown-card message for the same id, as the event stands in
    // the assistant's log and not in r1's.
    EXPECT_EQ(call("get_task", R"({"id":")" + id + "\"}", "", "r1").text,
              "No card with ID " + id + " exists on this board.");
    // show_task accepts a card that is merely filed, but startsAfter takes cards on the board
    // only, even within the session that filed it.
    EXPECT_EQ(call("create_task", R"({"title":"T","body":"B","startsAfter":[")" + id + "\"]}", "assistant").text,
              "No card with ID " + id + " exists on this board.");
    const auto events = logged_events(root.log("assistant"));
    // Two events, the create and the show. The refused second create_task added nothing.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].dump(), R"({"type":"show","id":")" + id + "\"}");
}

TEST_F(CardTools, ShowTask) {
    const ToolAnswer shown = call("show_task", R"({"id":"b1"})", "assistant");
    EXPECT_EQ(shown.text,
              "{\n  \"asked\": \"b1\",\n  \"note\": \"Selecting it is asked for. The app picks it up from the log. "
              "Nothing here can tell you when it does, or whether it already has.\"\n}");
    EXPECT_EQ(call("show_task", R"({"id":"zz"})", "assistant").text, "No card with ID zz exists on this board.");
    // Unlike get_task, a null id here is a type error and doesn't fall back to the session's card.
    EXPECT_EQ(call("show_task", R"({"id":null})", "assistant").text, "invalid type: null, expected a string");
    // The two refusals wrote nothing, so the request for b1 is the sole event.
    EXPECT_EQ(logged_events(root.log("assistant")).size(), 1u);
}

TEST_F(CardTools, CompleteAndReplyWriteToTheCardsLog) {
    const std::string written =
        "Written to the log. The app picks it up from the log. Nothing here can tell you when it does, or whether it "
        "already has.";
    const std::string complete_answer = "{\n  \"signalled\": \"complete\",\n  \"note\": \"" + written + "\"\n}";
    // c7 isn't on the board, so complete and reply don't need the card to be there. Calling
    // complete twice gives the same answer and files two events; repeats aren't dropped.
    EXPECT_EQ(call("complete", "{}", "", "c7").text, complete_answer);
    EXPECT_EQ(call("complete", "{}", "", "c7").text, complete_answer);
    EXPECT_EQ(call("reply", R"({"comment":" c1 ","body":"Done.\nReally."})", "", "c7").text,
              "{\n  \"comment\": \" c1 \",\n  \"note\": \"" + written +
                  " It appears under the comment for the human. It does not resolve the comment and it does not move "
                  "the card.\"\n}");
    // Values that aren't strings are turned into text instead of being refused: 12 becomes "12", a
    // null body becomes an empty string, and an object becomes its JSON text.
    EXPECT_FALSE(call("reply", R"({"comment":12,"body":null})", "", "c7").is_error);
    EXPECT_FALSE(call("reply", R"({"comment":"c2","body":{"a":1}})", "", "c7").is_error);

    std::string dumped;
    // Joins the events in log order, so one comparison checks their number, order and exact
    // content. The comment id keeps its surrounding blanks in the event as in the reply.
    for (const Json& event : logged_events(root.log("c7"))) dumped += event.dump() + "\n";
    EXPECT_EQ(dumped,
              "{\"type\":\"complete\"}\n{\"type\":\"complete\"}\n"
              "{\"type\":\"reply\",\"comment\":\" c1 \",\"body\":\"Done.\\nReally.\"}\n"
              "{\"type\":\"reply\",\"comment\":\"12\",\"body\":\"\"}\n"
              "{\"type\":\"reply\",\"comment\":\"c2\",\"body\":\"{\\\"a\\\":1}\"}\n");
}

TEST_F(CardTools, CompleteAndReplyRefusalsWriteNothing) {
    // The third case has neither a body nor a card and reports the body, so arguments are checked
    // before the session's card. The task id becomes the log's file name, so ../escape would lead
    // out of the events directory and is refused as an id.
    const struct {
        const char* tool;
        const char* arguments;
        const char* task;
        const char* text;
    } cases[] = {
        {"complete", R"({"anything":1})", "c7", "unknown field `anything`, there are no fields"},
        {"complete", "{}", "", "This is not running against a card, so there is nothing to complete."},
        {"reply", R"({"comment":"c1"})", "", "missing field `body`"},
        {"reply", R"({"comment":"c1","body":"b"})", "", "This is not running against a card, so there are no review comments to answer."},
        {"reply", R"({"comment":"  ","body":"b"})", "c7",
         "A reply is filed under the comment it answers, so it needs that comment's id. The review names one above "
         "each comment."},
        {"reply", R"({"comment":null,"body":"b"})", "c7",
         "A reply is filed under the comment it answers, so it needs that comment's id. The review names one above "
         "each comment."},
        {"complete", "{}", "../escape", "not a card id: ../escape"},
    };
    for (const auto& c : cases) {
        const ToolAnswer answer = call(c.tool, c.arguments, "", c.task);
        EXPECT_TRUE(answer.is_error) << c.arguments;
        EXPECT_EQ(answer.text, c.text);
    }
    // Holds for all the cases together: no log was created in the events directory.
    EXPECT_TRUE(std::filesystem::is_empty(root.events));
}

TEST_F(CardTools, WhichLogAnEventGoesTo) {
    // The role comes first: the assistant writes to its own log even with card c7. Without a role
    // the card names the log, and with neither the event goes to the assistant's log, which
    // therefore ends with two.
    EXPECT_FALSE(call("show_task", R"({"id":"b1"})", "assistant", "c7").is_error);
    EXPECT_EQ(logged_events(root.log("assistant")).size(), 1u);
    EXPECT_EQ(call("create_task", R"({"title":"T","body":"B"})", "", "c7").is_error, false);
    EXPECT_EQ(logged_events(root.log("c7")).size(), 1u);
    EXPECT_EQ(call("create_task", R"({"title":"T","body":"B"})", "", "").is_error, false);
    EXPECT_EQ(logged_events(root.log("assistant")).size(), 2u);
}

TEST_F(CardTools, AMissingEventsDirectoryFailsWithItsPathAndCreatesNothing) {
    // Removes the directory itself, not just the logs. The tool has to report the path it couldn't
    // open and mustn't create the directory on its own.
    std::filesystem::remove_all(root.events);
    const ToolAnswer answer = call("complete", "{}", "", "c7");
    EXPECT_TRUE(answer.is_error);
    EXPECT_EQ(answer.text, root.events + "/c7.jsonl: No such file or directory (os error 2)");
    EXPECT_FALSE(std::filesystem::exists(root.events));
}

TEST_F(CardTools, WithoutAProjectNothingIsFiledIntoTheWorkingDirectory) {
    const std::string cwd = fresh_directory();
    // An events directory in the working directory makes the mistake visible: if an empty project
    // path turned into a relative one, the log would be written here without an error.
    std::filesystem::create_directories(cwd + "/events");
    // VARNOK_PROJECT is left out on purpose, while a card is named, so the missing project is what
    // stops the call.
    const EnvList env = {{"HOME", root.home}, {"VARNOK_HOME", root.home}, {"VARNOK_TASK", "c7"}};
    const ToolAnswer answer = call_tool(env, "complete", "{}", cwd);
    EXPECT_TRUE(answer.is_error);
    EXPECT_EQ(answer.text,
              "This session knows no project, so there is no event log to write to and nothing was filed. The app "
              "names the project when it starts an agent; start this session from the app.");
    EXPECT_TRUE(std::filesystem::is_empty(cwd + "/events"));
}

TEST_F(CardTools, TheActiveProjectStandsInForAMissingProjectVariable) {
    write_file(root.home + "/active.json", R"({"activeProjectId":"p1"})");
    // The project variable is set but empty, which must count as missing. The project then comes
    // from active.json in the home directory.
    const EnvList env = {{"HOME", root.home}, {"VARNOK_HOME", root.home}, {"VARNOK_PROJECT", ""}, {"VARNOK_TASK", "c7"}};
    EXPECT_FALSE(call_tool(env, "complete", "{}").is_error);
    EXPECT_EQ(logged_events(root.log("c7")).size(), 1u);
    // Reading follows the same fallback as filing: seven is the number of cards on the fixture's
    // board that aren't archived.
    EXPECT_EQ(Json::parse(call_tool(env, "list_tasks", "{}").text).at("count"), 7);
}

}  // namespace
}  // namespace varnok::mcp::testing
