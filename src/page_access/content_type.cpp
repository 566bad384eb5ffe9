/*
 * Picks a content type by trying sources in a fixed order, the first answer winning: the ".svg"
 * ending, the leading bytes, then the extension. Content thus outranks the name: a file called
 * "a.txt" that starts with "<html" is served as text/html. The extension step has a fallback, so
 * there is an answer for every input, empty content included.
 */
#include "page_access/content_type.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <utility>

namespace varnok::page_access {
namespace {

// Only the text is lowered, so the prefix has to be given in lower case.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char wanted, char c) { return std::tolower(static_cast<unsigned char>(c)) == wanted; });
}

bool is_html_document(std::string_view content) {
    // A UTF-8 byte order mark is not white space to isspace, so it is removed before the blanks
    // are skipped.
    if (content.substr(0, 3) == "\xEF\xBB\xBF") content.remove_prefix(3);
    while (!content.empty() && std::isspace(static_cast<unsigned char>(content.front()))) content.remove_prefix(1);
    return starts_with_ignoring_case(content, "<!doctype html") || starts_with_ignoring_case(content, "<html");
}

std::optional<std::string> type_from_signature(std::string_view content) {
    // The entries that contain NUL bytes carry an explicit length, since a view made from a plain
    // literal would end at the first NUL.
    constexpr std::array<std::pair<std::string_view, std::string_view>, 10> signatures = {{
        {"wOFF", "application/font-woff"},
        {"wOF2", "application/font-woff"},
        {std::string_view("\x00\x01\x00\x00", 4), "application/font-sfnt"},
        {"OTTO", "application/font-sfnt"},
        {"\x89PNG\r\n\x1A\n", "image/png"},
        {"\xFF\xD8\xFF", "image/jpeg"},
        {"GIF87a", "image/gif"},
        {"GIF89a", "image/gif"},
        {std::string_view("\x00\x00\x01\x00", 4), "image/vnd.microsoft.icon"},
        {"BM", "image/bmp"},
    }};
    for (const auto& [magic, type] : signatures) {
        // Content shorter than the signature yields a shorter piece, which compares unequal.
        if (content.substr(0, magic.size()) == magic) return std::string(type);
    }
    // Bytes 4 to 7 hold a length that varies, so they are not compared. The size test comes first
    // because substr(8, 4) throws on content shorter than 8 bytes.
    if (content.size() >= 12 && content.substr(0, 4) == "RIFF" && content.substr(8, 4) == "WEBP") return "image/webp";
    if (is_html_document(content)) return "text/html";
    return std::nullopt;
}

std::string type_from_extension(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return "application/octet-stream";
    const std::string_view extension = path.substr(dot + 1);
    constexpr std::array<std::pair<std::string_view, std::string_view>, 15> types = {{
        {"css", "text/css"},          {"less", "text/css"},
        {"sass", "text/css"},         {"styl", "text/css"},
        {"csv", "text/csv"},          {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"}, {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"json", "application/json"},
        {"jsonld", "application/ld+json"}, {"mp4", "video/mp4"},
        {"rtf", "application/rtf"},   {"txt", "text/plain"},
        {"bin", "application/octet-stream"},
    }};
    for (const auto& [known, type] : types) {
        if (extension == known) return std::string(type);
    }
    // A path without a dot is plain bytes, but an extension missing from the table counts as HTML.
    return "text/html";
}

}  // namespace

std::string content_type_for(std::string_view path, std::string_view content) {
    if (path.ends_with(".svg")) return "image/svg+xml";
    if (auto recognised = type_from_signature(content)) return *recognised;
    return type_from_extension(path);
}

}  // namespace varnok::page_access
