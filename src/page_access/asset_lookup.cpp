#include "page_access/asset_lookup.hpp"

#include "base/utf8.hpp"
#include "page_access/brotli_stream.hpp"
#include "page_access/content_type.hpp"


namespace varnok::page_access {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%2F" becomes "/"; a "%" not followed by two hex digits stays as it is, and
// bytes that are not UTF-8 become U+FFFD.
std::string percent_decode(std::string_view text) {
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 && hex_value(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return utf8_lossy(decoded);
}

// The path as the request names it: one trailing "/" and one leading "/"
// removed, percent-decoded; empty means the main page.
std::string normalized_request_path(std::string_view request_path) {
    if (request_path.ends_with('/')) request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (path.empty()) return "index.html";
    if (path.front() == '/') path.erase(0, 1);
    return path;
}

// The table key of a candidate: its components (either slash separates them)
// joined by "/" behind a leading "/". "." and ".." stay as they are.
std::string table_key(std::string_view candidate) {
    std::string key;
    size_t start = 0;
    while (start <= candidate.size()) {
        size_t end = candidate.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = candidate.size();
        if (end > start) {
            key += '/';
            key += candidate.substr(start, end - start);
        }
        start = end + 1;
    }
    return key.empty() ? "/" : key;
}

}  // namespace

Result<ServedAsset> lookup_asset(const context::WebAssetTable& table, std::string_view request_path) {
    const std::string path = normalized_request_path(request_path);
    const std::string candidates[] = {path, path + ".html", path + "/index.html", "index.html"};
    for (const auto& candidate : candidates) {
        std::string key = table_key(candidate);
        const auto* stream = table.find(key);
        if (!stream) continue;
        auto bytes = brotli_decompress(*stream);
        if (!bytes) continue;
        std::string type = content_type_for(path, *bytes);
        return ServedAsset{std::move(*bytes), std::move(type), std::move(key)};
    }
    return fail("asset not found: " + path);
}

}  // namespace varnok::page_access
