#pragma once
// The compact view of a card that the tools show, and list_tasks' filter and
// board-order sort.

#include "base/json.hpp"

#include <string>
#include <vector>

namespace varnok::mcp {

// id, title, column, repos, ticket, branch, startsAfter, comments (open ones
// counted), lastActedAt, archivedAt.
Json card_view(const Json& card);

// Whether the card's title, body, ticket or id holds the search text, ignoring
// case and the white space around the search text. An empty search matches all.
bool matches_query(const Json& card, const std::string& lowered_query);

// The search text as matches_query compares it: trimmed and lower-cased.
std::string query_key(const std::string& search);

// `columns` empty means every column; `lowered_query` as made by query_key.
bool card_filter(const Json& card, const std::vector<std::string>& columns, const std::string& lowered_query,
                 bool archived);

// The index of the card's column in `columns`; their count when it is not there.
size_t column_position(const Json& card, const std::vector<std::string>& columns);
bool by_column_order(const Json& first, const Json& second, const std::vector<std::string>& columns);

}  // namespace varnok::mcp
