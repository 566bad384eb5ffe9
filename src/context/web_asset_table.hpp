#pragma once
// The pages' files, embedded when the program is built: one Brotli stream per
// file, found by the file's URL path ("/index.html", "/assets/App-x.js").

#include <cstddef>
#include <span>
#include <string_view>
#include <unordered_map>

namespace varnok::context {

struct WebAssetEntry {
    std::string_view key;
    const unsigned char* brotli;
    size_t size;
};

class WebAssetTable {
public:
    WebAssetTable() = default;
    explicit WebAssetTable(std::span<const WebAssetEntry> entries);

    // The compressed bytes stored under exactly that key, or nothing.
    const std::span<const unsigned char>* find(std::string_view key) const;
    size_t size() const { return entries_.size(); }

private:
    std::unordered_map<std::string_view, std::span<const unsigned char>> entries_;
};

// The table this build embedded; defined by the generated code that only the
// desktop library links.
WebAssetTable embedded_web_assets();

}  // namespace varnok::context
