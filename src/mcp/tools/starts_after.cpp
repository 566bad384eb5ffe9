#include "mcp/tools/starts_after.hpp"

#include "mcp/board/board_index.hpp"
#include "mcp/board/values.hpp"

namespace varnok::mcp {

Result<std::set<std::string>> cards_starting_after(const McpContext& context, const std::string& id) {
    auto board = BoardIndex::read(context, {"id", "startsAfter"});
    if (!board) return board.failure();
    std::set<std::string> waiting = {id};
    // Passes in board order until one adds nothing: a card joins once anything it
    // starts after is in the set.
    for (bool grew = true; grew;) {
        grew = false;
        for (size_t i = 0; i < board->size(); ++i) {
            const Json& card = board->summary(i);
            const std::string card_id = key_text(card, "id");
            if (waiting.contains(card_id)) continue;
            for (const std::string& earlier : string_list(key_value(card, "startsAfter"))) {
                if (!waiting.contains(earlier)) continue;
                waiting.insert(card_id);
                grew = true;
                break;
            }
        }
    }
    return waiting;
}

}  // namespace varnok::mcp
