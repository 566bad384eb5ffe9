#pragma once
// board.json checked in one pass without building values, noting where each
// card and each of its members stand, so that a listing parses only the
// members it filters on and the cards it shows. It accepts exactly standard
// JSON (no byte-order mark) that holds no value the app holds aside (nesting to
// deepest_value + 1 levels); for anything else the caller falls back to the full
// reader, whose answer or fault text then stands.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::mcp {

struct ScannedMember {
    std::string_view raw_key;  // between the quotation marks, escapes as written
    std::string_view raw_value;
};

struct ScannedCard {
    std::string_view raw;                // the element's whole text
    std::vector<ScannedMember> members;  // empty unless the element is an object
};

// The elements of the board's "tasks" array (the last "tasks" member counts;
// none when it is missing or not an array); nothing when the text is not plain JSON.
std::optional<std::vector<ScannedCard>> scan_board_cards(std::string_view text);

// What makes the board's frame unreadable to the app, which then writes nothing into
// the board ("tasks" no list, "assistant" no object, the board no object); empty when
// nothing does, and for a text the scan does not take.
std::string board_frame_fault(std::string_view text);

// A raw key as the reader decodes it.
std::string decoded_key(std::string_view raw_key);

}  // namespace varnok::mcp
