#include "mcp/board/board_index.hpp"

#include "host/env/state_layout.hpp"
#include "mcp/board/board_scan.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/board/state_json.hpp"
#include "mcp/board/values.hpp"
#include "mcp/text/json_text.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// A checked value's raw text as a value; strings without escapes are taken as they stand.
Json decoded_value(std::string_view raw) {
    if (raw.size() >= 2 && raw.front() == '"' && raw.find('\\') == std::string_view::npos) {
        return std::string(raw.substr(1, raw.size() - 2));
    }
    return *parse_json(raw);
}

// The card's members named by the keys; a repeated key keeps its last value.
Json summary_of(const ScannedCard& card, std::initializer_list<std::string_view> keys) {
    Json summary = Json::object();
    for (const ScannedMember& member : card.members) {
        const std::string key = decoded_key(member.raw_key);
        if (std::find(keys.begin(), keys.end(), key) != keys.end()) summary[key] = decoded_value(member.raw_value);
    }
    return summary;
}

}  // namespace

Result<BoardIndex> BoardIndex::read(const McpContext& context, std::initializer_list<std::string_view> keys) {
    BoardIndex index;
    const std::string path = env::board_file(context.project);
    auto text = read_text_file(path);
    if (!text) return text.failure();
    index.text_ = std::make_shared<const std::string>(std::move(*text));
    if (auto cards = scan_board_cards(*index.text_)) {
        for (const ScannedCard& card : *cards) {
            index.raw_cards_.push_back(card.raw);
            index.summaries_.push_back(summary_of(card, keys));
        }
        return index;
    }
    // Whatever the checker does not take (values nested deep included) is left to the full reader
    // and its fault texts.
    auto board = parse_state_json(*index.text_, board_records);
    if (!board) return fail(path + ": " + board.error());
    const Json& tasks = key_value(*board, "tasks");
    if (tasks.is_array()) {
        index.parsed_cards_.assign(tasks.begin(), tasks.end());
        for (const Json& card : index.parsed_cards_) {
            Json summary = Json::object();
            for (std::string_view key : keys) {
                if (card.is_object() && card.contains(key)) summary[std::string(key)] = card.at(std::string(key));
            }
            index.summaries_.push_back(std::move(summary));
        }
    }
    return index;
}

Json BoardIndex::card(size_t index) const {
    if (!parsed_cards_.empty()) return parsed_cards_[index];
    return *parse_json(raw_cards_[index]);
}

}  // namespace varnok::mcp
