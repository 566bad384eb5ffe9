/*
 * Indexes the embedded files by key without copying: keys and bytes must outlive the table. A
 * repeated key keeps its first entry.
 */
#include "context/web_asset_table.hpp"

namespace varnok::context {

WebAssetTable::WebAssetTable(std::span<const WebAssetEntry> entries) {
    for (const auto& entry : entries) entries_.emplace(entry.key, std::span(entry.brotli, entry.size));
}

const std::span<const unsigned char>* WebAssetTable::find(std::string_view key) const {
    auto found = entries_.find(key);
    return found == entries_.end() ? nullptr : &found->second;
}

}  // namespace varnok::context
