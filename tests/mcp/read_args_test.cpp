// The argument reader's answers, text for text, as one table.

#include "mcp/arguments/read_args.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp {
namespace {

// Holds the argument reader to its exact answers: a JSON value and a record go into read_args, and
// either the kept fields or one refusal text comes back. A table run by one parameterized test
// covers which refusal is given, with an empty refusal text standing for success. The tests after
// it look inside a successful read, at fields given, left out or null and at keys the record does
// not name, and then at the size limit on an argument. Refusals are compared whole, so a change of
// wording in the reader has to be made here too.
struct ReadCase {
    const RecordSpec* record;
    const char* arguments;
    const char* refusal;  // "" when the read succeeds
};

// These tests are named by index alone, so the record's name and the arguments printed here tell
// which row failed.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.record->name << " " << c.arguments; }

class ReadArgs : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadArgs, AnswersTheRecordOrTheFirstFault) {
    const ReadCase& c = GetParam();
    auto args = read_args(Json::parse(c.arguments), *c.record);
    if (*c.refusal == '\0') {
        EXPECT_TRUE(args.ok()) << args.error();
    } else {
        // ASSERT leaves the test here if the read succeeded, so the next line does not ask a
        // success for its error.
        ASSERT_FALSE(args.ok()) << c.arguments;
        EXPECT_EQ(args.error(), c.refusal);
    }
}

// Keys are taken in the object's order, so title 5 before colour gives the type fault and the
// other way round the unknown key; missing fields come last, in the record's order. Numbers are
// judged by how they are written: 3.0 is a floating point and has the wrong type, while
// 9223372036854775808 is an integer one above the i64 maximum and so an invalid value. Null counts
// as absent for an optional field, is refused for a required string or i64, and is a proper value
// for a required field that takes any JSON, such as the reply's body.
INSTANTIATE_TEST_SUITE_P(
    Records, ReadArgs,
    ::testing::Values(
        // Missing required keys, named in declaration order.
        ReadCase{&CreateArgs, "{}", "missing field `title`"},
        ReadCase{&CreateArgs, R"({"title":"t"})", "missing field `body`"},
        ReadCase{&UpdateArgs, "{}", "missing field `id`"},
        ReadCase{&RequiredId, "{}", "missing field `id`"},
        ReadCase{&ReorderArgs, "{}", "missing field `id`"},
        ReadCase{&ReorderArgs, R"({"id":"a"})", "missing field `position`"},
        ReadCase{&MoveArgs, "{}", "missing field `tasks`"},
        ReadCase{&ReplyArgs, "{}", "missing field `comment`"},
        ReadCase{&ReplyArgs, R"({"comment":"c"})", "missing field `body`"},
        ReadCase{&CommentArgs, "{}", "missing field `repo`"},
        ReadCase{&CommentArgs, R"({"repo":"a","file":"f","context":"c","body":"b"})", "missing field `line`"},
        ReadCase{&UpdateRepoArgs, "{}", "missing field `repo`"},
        ReadCase{&RepoArg, "{}", "missing field `repo`"},
        ReadCase{&WindowArgs, "{}", "missing field `command`"},
        ReadCase{&AddRepoArgs, "{}", "missing field `path`"},
        ReadCase{&NameArg, "{}", "missing field `name`"},
        ReadCase{&ActionArgs, "{}", "missing field `name`"},
        // Records whose fields are all optional take an empty object.
        ReadCase{&IdArg, "{}", ""},
        ReadCase{&ListArgs, "{}", ""},
        ReadCase{&DiffArgs, "{}", ""},
        ReadCase{&FieldsArgs, "{}", ""},
        ReadCase{&ProjectArgs, "{}", ""},
        ReadCase{&Empty, "{}", ""},
        // Unknown keys, with the record's keys listed by how many there are.
        ReadCase{&IdArg, R"({"card":"a"})", "unknown field `card`, expected `id`"},
        ReadCase{&IdArg, R"({"Id":"a"})", "unknown field `Id`, expected `id`"},
        ReadCase{&MoveArgs, R"({"task":["a"],"column":"ready"})", "unknown field `task`, expected `tasks` or `column`"},
        ReadCase{&ListArgs, R"({"columns":[]})",
                 "unknown field `columns`, expected one of `column`, `q`, `limit`, `archived`"},
        ReadCase{&Empty, R"({"note":"x"})", "unknown field `note`, there are no fields"},
        ReadCase{&Empty, R"({"anything":null})", "unknown field `anything`, there are no fields"},
        // An unknown key is reported before a missing one; the first fault in key order wins.
        ReadCase{&RequiredId, R"({"x":1})", "unknown field `x`, expected `id`"},
        ReadCase{&CreateArgs, R"({"title":5,"colour":"red"})", "invalid type: integer `5`, expected a string"},
        ReadCase{&CreateArgs, R"({"colour":"red","title":5})",
                 "unknown field `colour`, expected one of `title`, `body`, `repos`, `ticket`, `base`, `startsAfter`, "
                 "`start`"},
        // What was found, and what was wanted.
        ReadCase{&ListArgs, R"({"limit":"5"})", R"(invalid type: string "5", expected i64)"},
        ReadCase{&ListArgs, R"({"limit":2.5})", "invalid type: floating point `2.5`, expected i64"},
        ReadCase{&ListArgs, R"({"limit":3.0})", "invalid type: floating point `3.0`, expected i64"},
        ReadCase{&ListArgs, R"({"limit":9223372036854775808})",
                 "invalid value: integer `9223372036854775808`, expected i64"},
        ReadCase{&ListArgs, R"({"limit":18446744073709551615})",
                 "invalid value: integer `18446744073709551615`, expected i64"},
        ReadCase{&ListArgs, R"({"limit":9223372036854775807})", ""},
        ReadCase{&ListArgs, R"({"limit":-9223372036854775808})", ""},
        ReadCase{&ListArgs, R"({"limit":-3})", ""},
        ReadCase{&ListArgs, R"({"limit":true})", "invalid type: boolean `true`, expected i64"},
        ReadCase{&ListArgs, R"({"archived":"true"})", R"(invalid type: string "true", expected a boolean)"},
        ReadCase{&ListArgs, R"({"archived":1})", "invalid type: integer `1`, expected a boolean"},
        ReadCase{&ListArgs, R"({"column":5})", ""},
        ReadCase{&ListArgs, R"({"q":{"a":1}})", "invalid type: map, expected a string"},
        ReadCase{&MoveArgs, R"({"tasks":"a1b2c3d4","column":"ready"})",
                 R"(invalid type: string "a1b2c3d4", expected a sequence)"},
        ReadCase{&MoveArgs, R"({"tasks":[7],"column":"ready"})", "invalid type: integer `7`, expected a string"},
        ReadCase{&MoveArgs, R"({"tasks":null,"column":"ready"})", "invalid type: null, expected a sequence"},
        ReadCase{&MoveArgs, R"({"tasks":["a",["b"]],"column":"ready"})", "invalid type: sequence, expected a string"},
        ReadCase{&MoveArgs, R"({"tasks":[],"column":"ready"})", ""},
        ReadCase{&RequiredId, R"({"id":null})", "invalid type: null, expected a string"},
        ReadCase{&ListArgs, R"({"limit":"say \"hi\"\\\n"})",
                 R"(invalid type: string "say \"hi\"\\\n", expected i64)"},
        ReadCase{&ReorderArgs, R"({"id":"a","position":null})", "invalid type: null, expected i64"},
        ReadCase{&ActionArgs, R"({"name":"n","kind":"merge","params":{}})", "invalid type: map, expected a sequence"},
        // Null stands for an absent optional field, and JSON value fields take anything.
        ReadCase{&IdArg, R"({"id":null})", ""},
        ReadCase{&UpdateRepoArgs, R"({"repo":"api","position":null})", ""},
        ReadCase{&ReplyArgs, R"({"comment":null,"body":null})", ""},
        ReadCase{&CommentArgs, R"({"repo":"a","file":"f","context":"c","line":"12","body":"b"})", ""},
        ReadCase{&CommentArgs, R"({"repo":"a","file":"f","context":"c","line":null,"body":"b"})", ""},
        ReadCase{&ActionArgs, R"({"name":"n","kind":"merge","label":"x"})", ""},
        ReadCase{&CreateArgs, R"({"title":"","body":"","repos":[],"start":null})", ""}));

TEST(ReadArgsRecord, KeepsWhatWasGivenAndLeavesNullsOut) {
    auto args = read_args(Json::parse(R"({"title":"T","body":"B","repos":["api","api"],"ticket":null,"start":true})"),
                          CreateArgs);
    ASSERT_TRUE(args.ok());
    EXPECT_EQ(args->text("title"), "T");
    // Repeated names stay as given: the reader does not remove duplicates.
    EXPECT_EQ(args->texts("repos"), (std::vector<std::string>{"api", "api"}));
    // A null ticket is not stored, so it looks the same as one that was left out.
    EXPECT_FALSE(args->has("ticket"));
    EXPECT_EQ(args->flag("start"), true);
    // A list that was not given is nullopt, not an empty vector.
    EXPECT_EQ(args->texts("startsAfter"), std::nullopt);
}

// ActionArgs collects the unknown keys that other records refuse. The record's own name and kind
// are left out of others(), while zeta stays ahead of alpha because the object's order is kept and
// not the alphabet's.
TEST(ReadArgsRecord, ActionArgsKeepsOtherKeysInTheirOrder) {
    auto args = read_args(Json::parse(R"({"zeta":1,"name":"n","alpha":[2],"kind":"prompt"})"), ActionArgs);
    ASSERT_TRUE(args.ok());
    EXPECT_EQ(args->others().dump(), R"({"zeta":1,"alpha":[2]})");
}

// Every argument is bounded, whatever its field: a text by its bytes, any other value by its JSON text.
TEST(ReadArgsRecord, RefusesAnArgumentOverTheLimit) {
    // Each x is one byte, so this text is exactly at the limit and the next one a single byte over
    // it, which pins the boundary to the byte.
    const std::string at_limit(longest_argument, 'x');
    const std::string over = at_limit + "x";
    // The size is passed in, while the limit is written out as 65536, so a new value of
    // longest_argument fails the test until the message agrees.
    const auto refusal = [](const char* key, size_t size) {
        return "invalid length: `" + std::string(key) + "` holds " + std::to_string(size) +
               " bytes, expected at most 65536. A tool takes at most 64 KiB in one argument, since what it files is "
               "drawn in the person's window; shorten it and call again.";
    };
    struct SizeCase {
        const RecordSpec* record;
        Json arguments;
        std::string refusal;
    };
    // The reply's body takes any JSON, yet a plain string there is measured by its own bytes, so
    // at_limit passes without its quotes counting. Inside an array the JSON text is measured: two
    // brackets and two quotes make 65536 + 4 = 65540. For repos, two brackets, four quotes, a
    // comma and api add 2 + 4 + 1 + 3 = 10. The key extra is not one of the record's own and is
    // bounded all the same. In the last row an unknown key is refused for its name, not its
    // length.
    const std::vector<SizeCase> cases = {
        {&ReplyArgs, {{"comment", "c1"}, {"body", at_limit}}, ""},
        {&ReplyArgs, {{"comment", "c1"}, {"body", over}}, refusal("body", over.size())},
        // A JSON value field measured as its JSON text: the string's quotes count.
        {&ReplyArgs, {{"comment", "c1"}, {"body", Json::array({at_limit})}}, refusal("body", at_limit.size() + 4)},
        {&CreateArgs, {{"title", "t"}, {"body", "b"}, {"repos", Json::array({at_limit, "api"})}},
         refusal("repos", at_limit.size() + 10)},
        {&ActionArgs, {{"name", "n"}, {"kind", "prompt"}, {"extra", over}}, refusal("extra", over.size())},
        // The first fault in the object's order wins, as for the other faults.
        {&ReplyArgs, {{"body", over}, {"comment", 5}}, refusal("body", over.size())},
        {&IdArg, {{"card", over}}, "unknown field `card`, expected `id`"},
    };
    for (const auto& c : cases) {
        auto args = read_args(c.arguments, *c.record);
        if (c.refusal.empty()) {
            EXPECT_TRUE(args.ok()) << args.error();
        } else {
            // Prints only the record's name, as the arguments can run to more than 64 KiB. A
            // failure here also ends the loop, so later rows are not tried.
            ASSERT_FALSE(args.ok()) << c.record->name;
            EXPECT_EQ(args.error(), c.refusal);
        }
    }
}

}  // namespace
}  // namespace varnok::mcp
