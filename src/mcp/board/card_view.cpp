/*
 * Builds the short form of a stored card and decides which cards a listing holds and in what
 * order. A search text goes through query_key once, and its result is then passed to card_filter
 * for each card; by_column_order compares cards by their place in a list of columns. The cards
 * themselves are only read.
 */
#include "mcp/board/card_view.hpp"

#include "mcp/board/values.hpp"
#include "mcp/text/unicode_text.hpp"

#include <algorithm>

namespace varnok::mcp {
namespace {

// A "draft" that is not an array counts as no comments.
int64_t open_comment_count(const Json& card) {
    const Json& draft = key_value(card, "draft");
    if (!draft.is_array()) return 0;
    return std::count_if(draft.begin(), draft.end(),
                         [](const Json& comment) { return !truthy(key_value(comment, "resolved")); });
}

Json last_acted_at(const Json& card) {
    const Json& acted = key_value(card, "lastActedAt");
    if (truthy(acted)) return acted;
    return stored_or(card, "createdAt", nullptr);
}

}  // namespace

Json card_view(const Json& card) {
    Json view = Json::object();
    view["id"] = key_text(card, "id");
    view["title"] = key_text(card, "title");
    view["column"] = key_text(card, "column");
    view["repos"] = stored_or(card, "repos", Json::array());
    view["ticket"] = stored_or(card, "ticket", nullptr);
    view["branch"] = stored_or(card, "branch", nullptr);
    view["startsAfter"] = stored_or(card, "startsAfter", Json::array());
    view["comments"] = open_comment_count(card);
    view["lastActedAt"] = last_acted_at(card);
    view["archivedAt"] = stored_or(card, "archivedAt", nullptr);
    return view;
}

std::string query_key(const std::string& search) { return lower_case(trim_white_space(search)); }

// Only the card's side is lowered here, so a query with capitals left in finds nothing. Fields are
// searched one by one, and one that is not a string is passed over.
bool matches_query(const Json& card, const std::string& lowered_query) {
    if (lowered_query.empty()) return true;
    for (const char* key : {"title", "body", "ticket", "id"}) {
        const Json& field = key_value(card, key);
        if (!field.is_string()) continue;
        if (lower_case(field.get_ref<const std::string&>()).find(lowered_query) != std::string::npos) return true;
    }
    return false;
}

// The column test comes first, as it spares lowering the texts of cards that drop out anyway. With
// archived set, archived cards join the others; they do not replace them.
bool card_filter(const Json& card, const std::vector<std::string>& columns, const std::string& lowered_query,
                 bool archived) {
    if (!columns.empty() && std::find(columns.begin(), columns.end(), key_text(card, "column")) == columns.end()) {
        return false;
    }
    if (!matches_query(card, lowered_query)) return false;
    return archived || !truthy(key_value(card, "archivedAt"));
}

// With columns a, b, c, a card in b gives 1 and one in an unlisted column gives 3, so it sorts
// last.
size_t column_position(const Json& card, const std::vector<std::string>& columns) {
    const std::string column = key_text(card, "column");
    return static_cast<size_t>(std::find(columns.begin(), columns.end(), column) - columns.begin());
}

// Cards of one column compare equal, so keeping their board order takes a stable sort.
bool by_column_order(const Json& first, const Json& second, const std::vector<std::string>& columns) {
    return column_position(first, columns) < column_position(second, columns);
}

}  // namespace varnok::mcp
