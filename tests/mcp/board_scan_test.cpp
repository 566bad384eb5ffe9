// The one-pass board checker must agree with the full reader: whatever it
// accepts, the reader accepts with the same cards, and whatever the reader
// refuses, it refuses too (it may refuse more, and then the reader decides).

#include "mcp/board/board_scan.hpp"
#include "mcp/board/values.hpp"
#include "mcp/text/json_text.hpp"

#include <gtest/gtest.h>

#include <random>

namespace varnok::mcp {
namespace {

// The cards the full reader finds, as compact texts.
std::vector<std::string> reader_cards(const Json& board) {
    std::vector<std::string> cards;
    const Json& tasks = key_value(board, "tasks");
    // A board whose tasks are something other than an array, such as "replaced", is readable and
    // has no cards.
    if (tasks.is_array()) {
        for (const Json& card : tasks) cards.push_back(compact_json(card));
    }
    return cards;
}

// The check runs one way. If the scanner accepts, the reader must accept and both must find the
// same cards; if the scanner refuses, nothing is asked of the reader.
void expect_agreement(const std::string& text) {
    const auto scanned = scan_board_cards(text);
    const auto parsed = parse_json(text);
    if (!scanned) return;  // the full reader decides
    ASSERT_TRUE(parsed.ok()) << "the checker took what the reader refuses: " << text;
    std::vector<std::string> cards;
    for (const ScannedCard& card : *scanned) {
        // Parsing the slice on its own shows that raw was cut exactly at the card's ends. A slice
        // off by one character would fail to parse or give another value.
        const Json whole = *parse_json(card.raw);
        cards.push_back(compact_json(whole));
        Json from_members = Json::object();
        for (const ScannedMember& member : card.members) {
            // Keys are decoded first, so an escaped key meets its plain form. Assigning lets the
            // last of two equal keys win: {"id":"a","id":"b","x":1} must come out with id b, as in
            // the whole card.
            from_members[decoded_key(member.raw_key)] = *parse_json(member.raw_value);
        }
        // A card may be any JSON value, such as 1 or "x", and only an object has members to
        // rebuild it from.
        if (whole.is_object()) {
            EXPECT_EQ(compact_json(from_members), compact_json(whole)) << text;
        }
    }
    // The lists are compared in order, so a card that is lost, added or moved fails.
    EXPECT_EQ(cards, reader_cards(*parsed)) << text;
}

TEST(BoardScan, AgreesWithTheReaderOnChosenBoards) {
    const char* const boards[] = {
        R"({"tasks":[{"id":"a","n":-0.5e+3,"t":true,"f":false,"z":null,"s":"q\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00"}]})",
        R"( { "tasks" : [ 1 , "x" , [ ] , { } , {"a":{"b":[{"c":1}]}} ] } )",
        R"({"tasks":[{"id":"a"}],"tasks":"replaced"})",
        R"({"tasks":"first","tasks":[{"id":"b"}]})",
        R"({"t\u0061sks":[{"id":"escaped key"}]})",
        R"({"tasks":[{"id":"a","id":"b","x":1}]})",
        R"([{"tasks":[]}])",
        R"({"version":2})",
        "\xEF\xBB\xBF{\"tasks\":[]}",
        R"({"tasks":[{"s":"\ud800"}]})",
        R"({"tasks":[{"s":"\udc00"}]})",
        R"({"tasks":[{"n":01}]})",
        R"({"tasks":[{"n":1.}]})",
        R"({"tasks":[{"n":18446744073709551616}]})",
        R"({"tasks":[{"s":"tab	inside"}]})",
        "{\"tasks\":[{\"s\":\"\xC3\x28\"}]}",
        "{\"tasks\":[{\"s\":\"\xED\xA0\x80\"}]}",
        R"({"tasks":[{"id":"a"},]})",
        R"({"tasks":[{"id":"a"}]} x)",
        R"({"tasks":[{"id":"a"})",
    };
    for (const char* board : boards) expect_agreement(board);
    // Agreement alone would also hold for a scanner that refused everything, so these lines pin
    // down verdicts. With tasks given twice the last one counts, leaving no cards.
    EXPECT_TRUE(scan_board_cards(R"({"tasks":[{"id":"a"}],"tasks":"replaced"})")->empty());
    EXPECT_EQ(scan_board_cards(R"({"t\u0061sks":[{"id":"a"}]})")->size(), 1u);
    // A lone high surrogate stands for no character, so the scanner must refuse it.
    EXPECT_FALSE(scan_board_cards(R"({"tasks":[{"s":"\ud800"}]})"));
    // One level deeper than max_json_depth, with every bracket closed, so the depth is the only
    // ground for refusing.
    EXPECT_FALSE(scan_board_cards(std::string(max_json_depth + 1, '[') + std::string(max_json_depth + 1, ']')));
}

TEST(BoardScan, AgreesWithTheReaderOnMangledBoards) {
    const std::string board =
        R"({"version":2,"tasks":[{"id":"a1","title":"Fix \"it\"","column":"review","repos":["api","web"],)"
        R"("draft":[{"id":"c1","resolved":false,"line":12}],"n":-1.5e3,"u":"\u00e9😀"},)"
        R"({"id":"b2","column":"done","archivedAt":null,"x":[true,false,{}]}],"selected":"a1"})";
    // Drawn from JSON's punctuation, digits, the letters of true, false and null, control bytes
    // and pieces of UTF-8, so that many edits land close to valid JSON and others break its
    // encoding.
    const std::string alphabet = "{}[]\":,\\ 0123456789-+.eEtrufalsnu\t\x01\x7f\xC3\xA9\xED";
    // The fixed seed gives the same edits on each run, so a failure can be repeated.
    std::mt19937 random(11);
    for (int round = 0; round < 20000; ++round) {
        std::string text = board;
        const int edits = 1 + static_cast<int>(random() % 3);
        for (int e = 0; e < edits; ++e) {
            // At most three edits are made to a much longer board, so the text is never empty and
            // the modulo never divides by zero.
            const size_t at = random() % text.size();
            switch (random() % 3) {
                case 0: text.erase(at, 1); break;
                case 1: text.insert(at, 1, alphabet[random() % alphabet.size()]); break;
                default: text[at] = alphabet[random() % alphabet.size()]; break;
            }
        }
        expect_agreement(text);
        // One disagreement is enough; going on could print thousands more.
        if (HasFailure()) return;
    }
}

}  // namespace
}  // namespace varnok::mcp
