// Trimming, lower-casing and the bounded JSON reader.

#include "mcp/text/json_text.hpp"
#include "mcp/text/unicode_text.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp {
namespace {

TEST(UnicodeText, TrimsUnicodeWhiteSpaceOnly) {
    // The space between x and y stays, since only the ends are trimmed.
    EXPECT_EQ(trim_white_space(" \t\n\r\v\f x y \xC2\xA0\xE3\x80\x80\xE2\x80\xA8"), "x y");
    EXPECT_EQ(trim_white_space("\xC2\x85" "a" "\xE2\x80\x8B"), "a\xE2\x80\x8B");  // a zero-width space is not white space
    EXPECT_EQ(trim_white_space("   "), "");
    // The byte FF cannot occur in UTF-8; it is kept as it stands and does not stop the space after
    // it from being trimmed.
    EXPECT_EQ(trim_white_space("\xFF "), "\xFF");
}

TEST(UnicodeText, LowerCasesBeyondAscii) {
    // The last Σ becomes σ and not the word-final ς, so each letter is mapped without regard to
    // its place in the word.
    EXPECT_EQ(lower_case("API-12 Ünïcode ÀÉ ΣΑΣ"), "api-12 ünïcode àé σασ");
    EXPECT_EQ(lower_case("a\xFF" "B"), "a\xFF" "b");
}

TEST(JsonText, KeepsTheFirstPlaceAndTheLastValueOfARepeatedKey) {
    auto value = parse_json(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(value.ok());
    // The repeated "b" keeps its place before "a" but takes the later value, 3.
    EXPECT_EQ(compact_json(*value), R"({"b":3,"a":2})");
}

TEST(JsonText, RefusesNestingPastTheLimitButTakesItInStrings) {
    // The limit is inclusive: exactly max_json_depth open brackets are accepted and one more is
    // refused.
    EXPECT_TRUE(parse_json(std::string(max_json_depth, '[') + std::string(max_json_depth, ']')).ok());
    EXPECT_FALSE(parse_json(std::string(max_json_depth + 1, '[') + std::string(max_json_depth + 1, ']')).ok());
    EXPECT_TRUE(parse_json("\"" + std::string(1000, '[') + "\"").ok());
}

TEST(JsonText, WritesPrettyTextTheWayToolAnswersAreShown) {
    auto value = parse_json(R"({"a":[],"b":{},"c":[1,{"d":"é"}]})");
    ASSERT_TRUE(value.ok());
    // Empty arrays and objects stay on one line, the indent is two spaces, and é is written as
    // itself rather than as an escape.
    EXPECT_EQ(pretty_json(*value), "{\n  \"a\": [],\n  \"b\": {},\n  \"c\": [\n    1,\n    {\n      \"d\": \"é\"\n    }\n  ]\n}");
    EXPECT_EQ(pretty_json(Json("ok")), "\"ok\"");
}

}  // namespace
}  // namespace varnok::mcp
