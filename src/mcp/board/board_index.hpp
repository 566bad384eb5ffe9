#pragma once
// board.json looked over for a listing: every card's raw text with the few
// members a filter reads, so that only the cards an answer shows are parsed
// whole. A board of a thousand cards is read in a fraction of a full parse.

#include "base/json.hpp"
#include "base/result.hpp"
#include "mcp/session/context.hpp"

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::mcp {

class BoardIndex {
public:
    // Fails with the file's path and the error, as every reader does.
    static Result<BoardIndex> read(const McpContext& context, std::initializer_list<std::string_view> keys);

    size_t size() const { return summaries_.size(); }
    // The card's members named by the keys (a card that is not an object: an empty object).
    const Json& summary(size_t index) const { return summaries_[index]; }
    // The whole card.
    Json card(size_t index) const;

private:
    std::shared_ptr<const std::string> text_;
    std::vector<Json> summaries_;
    std::vector<std::string_view> raw_cards_;  // into *text_; empty when the cards were parsed whole
    std::vector<Json> parsed_cards_;
};

}  // namespace varnok::mcp
