/*
 * Decides whether a text refers to a name by trying its dollar signs in turn until one reference
 * matches in full.
 */
#include "mcp/tools/action_params.hpp"

namespace varnok::mcp {
namespace {

bool is_name_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

bool reads_param(std::string_view text, std::string_view name) {
    for (size_t dollar = text.find('$'); dollar != std::string_view::npos; dollar = text.find('$', dollar + 1)) {
        size_t at = dollar + 1;
        if (at < text.size() && text[at] == '{') ++at;
        if (text.substr(at, name.size()) != name) continue;
        const size_t after = at + name.size();
        // For the name TAG, "$TAG-1" and "${TAG}" count, but "$TAGS" is another variable.
        if (after == text.size() || !is_name_character(text[after])) return true;
    }
    return false;
}

}  // namespace varnok::mcp
