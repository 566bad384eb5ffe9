#pragma once
// What the asset protocol answers for a request to the application's own
// origin: the decompressed file and its content type.

#include "base/result.hpp"
#include "context/web_asset_table.hpp"

#include <string>
#include <string_view>

namespace varnok::page_access {

struct ServedAsset {
    std::string bytes;
    std::string content_type;
    std::string key;  // the table entry that answered, which differs on a fallback
};

// Tries the path, then with ".html", then with "/index.html", then
// "index.html", so unknown paths answer the main page. Fails only when no
// candidate decompresses.
Result<ServedAsset> lookup_asset(const context::WebAssetTable& table, std::string_view request_path);

}  // namespace varnok::page_access
