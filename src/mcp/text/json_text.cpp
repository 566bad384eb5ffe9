/*
 * Turns JSON text into values and back, with the library's exceptions coming out as failed
 * Results. parse_json scans the raw text for deep nesting before the library sees it, while
 * parse_json_kept skips that scan and leaves depth to its callback. Both parsers clean up error
 * texts the same way, and both writers replace invalid UTF-8 instead of throwing.
 */
#include "mcp/text/json_text.hpp"

namespace varnok::mcp {
namespace {

// The reader's own texts start with an internal tag such as
// "[json.exception.parse_error.101] "; the agent is shown what follows it.
std::string without_exception_tag(std::string_view message) {
    if (!message.starts_with("[json.exception.")) return std::string(message);
    const size_t end = message.find("] ");
    return std::string(end == std::string_view::npos ? message : message.substr(end + 2));
}

// Where nesting first goes past the limit, counted outside strings; 0 when it never does.
size_t first_too_deep_offset(std::string_view text) {
    size_t depth = 0;
    bool in_string = false;
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (in_string) {
            // Steps over the escaped character, so that an escaped quote does not end the string.
            if (c == '\\') ++at;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '[' || c == '{') {
            // With the limit at 128, the 129th open bracket stops the scan. The offset returned is
            // one past that bracket, which leaves 0 free to mean "no fault" and makes the reported
            // column count from 1.
            if (++depth > max_json_depth) return at + 1;
        } else if ((c == ']' || c == '}') && depth > 0) {
            // Depth is unsigned, so a stray closing bracket must not lower it from 0; the parser
            // reports that fault itself.
            --depth;
        }
    }
    return 0;
}

std::string position_text(std::string_view text, size_t offset) {
    size_t line = 1, column = 0;
    for (size_t at = 0; at < offset && at < text.size(); ++at) {
        if (text[at] == '\n') {
            ++line;
            column = 0;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

Result<Json> parse_json(std::string_view text) {
    if (const size_t offset = first_too_deep_offset(text)) {
        return fail("recursion limit exceeded at " + position_text(text, offset));
    }
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& error) {
        return fail(without_exception_tag(error.what()));
    }
}

Result<Json> parse_json_kept(std::string_view text, const Json::parser_callback_t& keep) {
    try {
        return Json::parse(text.begin(), text.end(), keep);
    } catch (const Json::exception& error) {
        return fail(without_exception_tag(error.what()));
    }
}

std::string compact_json(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::string pretty_json(const Json& value) { return value.dump(2, ' ', false, Json::error_handler_t::replace); }

}  // namespace varnok::mcp
