/*
 * Walks a board's JSON text once with a single cursor, checking the grammar and noting where cards
 * and their members lie. Each reading method expects the cursor on the first byte of its construct
 * and leaves it just past the last one; a false return travels up through all callers and ends the
 * scan. The cards found are views into the caller's text, which must outlive them. A refused text
 * is no error in itself: board_frame_fault then turns to parse_state_json, while scan_board_cards
 * returns nothing.
 */
#include "mcp/board/board_scan.hpp"

#include "base/utf8.hpp"
#include "mcp/board/state_json.hpp"
#include "mcp/text/json_text.hpp"

#include <string>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace varnok::mcp {
namespace {

// The board's own values start one level down: a text nesting no deeper holds no value that the
// app holds aside, whatever record it stands in.
constexpr size_t deepest_scanned = deepest_value + 1;

// Good for one pass: board() moves the cursor to the end, and the getters describe the text only
// once it has returned true.
class BoardScanner {
public:
    explicit BoardScanner(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    // A board that is not an object is still checked as a plain value, so that its first byte can
    // be reported: [] gives '['. Anything but white space after the value refuses the text.
    bool board() {
        skip_space();
        if (at_ < end_) board_start_ = *at_;
        const bool checked = (at_ < end_ && *at_ == '{') ? board_object() : value(0);
        skip_space();
        return checked && at_ == end_;
    }

    // Not const, so that scan_board_cards can move the list out.
    std::vector<ScannedCard>& cards() { return cards_; }

    // The first byte of the board's last "tasks" and "assistant" values, and of the board itself.
    char tasks_start() const { return tasks_start_; }
    char assistant_start() const { return assistant_start_; }
    char board_start() const { return board_start_; }

private:
    // The board object: its "tasks" member is scanned card by card.
    bool board_object() {
        return members(1, [&](std::string_view raw_key) {
            const std::string key = decoded_key(raw_key);
            if (key == "assistant") assistant_start_ = *at_;
            if (key != "tasks") return value(1);
            tasks_start_ = *at_;
            // Drops the cards of an earlier "tasks": after {"tasks":[1,2],"tasks":[3]} only the 3
            // is left, and a last "tasks" of null leaves none.
            cards_.clear();
            if (*at_ != '[') return value(1);
            // The board object is level 1 and the array level 2, so a card that is an object or
            // array opens level 3.
            return elements(2, [&] { return card(2); });
        });
    }

    // Members are kept in text order, repeats included; choosing among repeated keys is left to
    // the user of the list. The card is stored even when its check fails, which does no harm as
    // the failure ends the scan and the list is not handed out.
    bool card(size_t depth) {
        const char* start = at_;
        ScannedCard scanned;
        bool checked;
        if (*at_ == '{') {
            checked = members(depth + 1, [&](std::string_view raw_key) {
                const char* value_start = at_;
                if (!value(depth + 1)) return false;
                scanned.members.push_back({raw_key, std::string_view(value_start, static_cast<size_t>(at_ - value_start))});
                return true;
            });
        } else {
            checked = value(depth);
        }
        scanned.raw = std::string_view(start, static_cast<size_t>(at_ - start));
        cards_.push_back(std::move(scanned));
        return checked;
    }

    // Here depth counts the containers already open around the value; only an object or array adds
    // a level. A byte that starts no JSON value falls to number(), which refuses it.
    bool value(size_t depth) {
        if (at_ == end_) return false;
        switch (*at_) {
            case '{': return members(depth + 1, [&](std::string_view) { return value(depth + 1); });
            case '[': return elements(depth + 1, [&] { return value(depth + 1); });
            case '"': return string();
            case 't': return literal("true");
            case 'f': return literal("false");
            case 'n': return literal("null");
            default: return number();
        }
    }

    // An object whose member values `member` reads, given the raw key, with at_ on the value.
    template <class Member>
    bool members(size_t depth, Member&& member) {
        // Also bounds the recursion: a text of many thousand opening brackets stops here before it
        // can use up the stack.
        if (depth > deepest_scanned) return false;
        ++at_;
        skip_space();
        // The empty object is taken only here. After a comma the loop demands a quotation mark, so
        // {"a":1,} is refused.
        if (at_ < end_ && *at_ == '}') return ++at_, true;
        for (;;) {
            skip_space();
            if (at_ == end_ || *at_ != '"') return false;
            const char* key_start = at_ + 1;
            if (!string()) return false;
            // string() has stopped after the closing quotation mark, hence the minus one: for "id"
            // the view is two bytes long.
            const std::string_view raw_key(key_start, static_cast<size_t>(at_ - 1 - key_start));
            skip_space();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skip_space();
            if (at_ == end_ || !member(raw_key)) return false;
            skip_space();
            if (at_ == end_) return false;
            if (*at_ == '}') return ++at_, true;
            if (*at_++ != ',') return false;
        }
    }

    // Follows the same pattern as members. In [1,] the element after the comma would start at ']',
    // which value() refuses.
    template <class Element>
    bool elements(size_t depth, Element&& element) {
        if (depth > deepest_scanned) return false;
        ++at_;
        skip_space();
        if (at_ < end_ && *at_ == ']') return ++at_, true;
        for (;;) {
            skip_space();
            if (at_ == end_ || !element()) return false;
            skip_space();
            if (at_ == end_) return false;
            if (*at_ == ']') return ++at_, true;
            if (*at_++ != ',') return false;
        }
    }

    // Starts on the opening quotation mark. Raw control bytes are refused, and so is a text that
    // ends before the closing mark.
    bool string() {
        ++at_;
        while (at_ < end_) {
            skip_plain_characters();
            if (at_ == end_) break;
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"') return ++at_, true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!escape()) return false;
            } else if (c >= 0x80) {
                if (!utf8_sequence()) return false;
            } else {
                ++at_;
            }
        }
        return false;
    }

    // Moves past printable ASCII other than '"' and '\\', sixteen bytes at a time where it can.
    void skip_plain_characters() {
#ifdef __SSE2__
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        // The load reads sixteen bytes, so it runs only while that many remain; the loop below
        // takes the rest.
        while (end_ - at_ >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at_));
            // A signed comparison below 0x20 also catches every byte from 0x80 up.
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                                 _mm_cmplt_epi8(bytes, space));
            // One bit per byte, the lowest for the first: if the next special byte is a quotation
            // mark at offset 5, the lowest set bit is 5 and the cursor moves five bytes. The test
            // for zero must come first, as __builtin_ctz is undefined for it.
            const int mask = _mm_movemask_epi8(special);
            if (mask != 0) {
                at_ += __builtin_ctz(static_cast<unsigned>(mask));
                return;
            }
            at_ += 16;
        }
#endif
        while (at_ < end_) {
            const auto c = static_cast<unsigned char>(*at_);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) return;
            ++at_;
        }
    }

    bool escape() {
        ++at_;
        if (at_ == end_) return false;
        const char c = *at_++;
        if (c != 'u') return c == '"' || c == '\\' || c == '/' || c == 'b' || c == 'f' || c == 'n' || c == 'r' || c == 't';
        unsigned unit;
        if (!hex4(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
        if (unit < 0xD800 || unit > 0xDBFF) return true;
        // A high surrogate must be followed by an escaped low one.
        if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
        at_ += 2;
        return hex4(unit) && unit >= 0xDC00 && unit <= 0xDFFF;
    }

    // Each digit shifts the earlier ones up by four bits: 00e9 builds 0, 0, 0xe, 0xe9. Exactly
    // four digits are read.
    bool hex4(unsigned& unit) {
        if (end_ - at_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *at_++;
            unit <<= 4;
            if (c >= '0' && c <= '9') unit |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f') unit |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') unit |= static_cast<unsigned>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // Checked in place while the string is walked: a separate pass over the
    // board would cost as much as the whole listing.
    bool utf8_sequence() {
        const Utf8Step step = utf8_step(std::string_view(at_, static_cast<size_t>(end_ - at_)), 0);
        if (step.kind != Utf8Step::character) return false;
        at_ += step.length;
        return true;
    }

    // After a leading zero no further digit is read: in 01 the cursor stays on the 1, and the
    // caller refuses it for being neither a comma nor a closing bracket. "-", "1." and "1e" fail
    // for want of digits.
    bool number() {
        if (at_ < end_ && *at_ == '-') ++at_;
        if (at_ == end_) return false;
        if (*at_ == '0') ++at_;
        else if (!digits()) return false;
        if (at_ < end_ && *at_ == '.') {
            ++at_;
            if (!digits()) return false;
        }
        if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (!digits()) return false;
        }
        return true;
    }

    bool digits() {
        const char* start = at_;
        while (at_ < end_ && *at_ >= '0' && *at_ <= '9') ++at_;
        return at_ > start;
    }

    bool literal(std::string_view word) {
        if (static_cast<size_t>(end_ - at_) < word.size() || std::string_view(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }

    // Just the four white space bytes JSON allows; isspace would take more.
    void skip_space() {
        while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    const char* at_;
    const char* end_;
    std::vector<ScannedCard> cards_;
    // Zero in these three means that no such value was met, since no JSON value starts with a zero
    // byte.
    char tasks_start_ = 0;
    char assistant_start_ = 0;
    char board_start_ = 0;
};

// A value named by the first byte of its text, as the app's messages name it.
std::string found_value(char start) {
    switch (start) {
        case '{': return "an object";
        case '[': return "a list";
        case '"': return "a text";
        case 't': return "true";
        case 'f': return "false";
        case 'n': return "null";
        default: return "a number";
    }
}

// The first byte of the value's text.
char first_byte(const Json& value) {
    // Gives the fully parsed route the same codes as the scan; '0' stands for every number, as
    // found_value names numbers by default.
    if (value.is_object()) return '{';
    if (value.is_array()) return '[';
    if (value.is_string()) return '"';
    if (value.is_boolean()) return value.get<bool>() ? 't' : 'f';
    if (value.is_null()) return 'n';
    return '0';
}

}  // namespace

// The parse result is used unchecked, so the key must come from a scan that has already checked
// its escapes.
std::string decoded_key(std::string_view raw_key) {
    if (raw_key.find('\\') == std::string_view::npos) return std::string(raw_key);
    return parse_json("\"" + std::string(raw_key) + "\"")->get<std::string>();
}

// Reports one fault at most, the board's own kind before "tasks" and "assistant". A missing member
// is no fault, but a null one is: "assistant": null gives "assistant" is null, not an object.
std::string board_frame_fault(std::string_view text) {
    BoardScanner scanner(text);
    char board_start = 0, tasks_start = 0, assistant_start = 0;
    if (scanner.board()) {
        board_start = scanner.board_start();
        tasks_start = scanner.tasks_start();
        assistant_start = scanner.assistant_start();
    } else {
        // A board the scanner does not take is read whole; one that cannot be read is left to the readers.
        auto board = parse_state_json(text, board_records);
        if (!board) return {};
        board_start = first_byte(*board);
        tasks_start = board->is_object() && board->contains("tasks") ? first_byte(board->at("tasks")) : 0;
        assistant_start = board->is_object() && board->contains("assistant") ? first_byte(board->at("assistant")) : 0;
    }
    if (board_start != '{') return "the board is " + found_value(board_start) + ", not an object";
    if (tasks_start != 0 && tasks_start != '[') return "\"tasks\" is " + found_value(tasks_start) + ", not a list";
    if (assistant_start != 0 && assistant_start != '{') {
        return "\"assistant\" is " + found_value(assistant_start) + ", not an object";
    }
    return {};
}

// An empty list and nothing differ: {} yields an empty list, while a text the scanner refuses
// yields nullopt.
std::optional<std::vector<ScannedCard>> scan_board_cards(std::string_view text) {
    BoardScanner scanner(text);
    if (!scanner.board()) return std::nullopt;
    return std::move(scanner.cards());
}

}  // namespace varnok::mcp
