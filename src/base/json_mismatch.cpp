#include "base/json_mismatch.hpp"

#include "base/json.hpp"

#include <cmath>
#include <cstdio>

namespace varnok {
namespace {

// Strings are quoted and escaped the way the JSON reader prints them in its errors.
std::string debug_quoted(std::string_view text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            case '\0': quoted += "\\0"; break;
            default:
                if (c < 0x20 || c == 0x7f) {
                    char escape[12];
                    std::snprintf(escape, sizeof escape, "\\u{%x}", c);
                    quoted += escape;
                } else {
                    quoted += static_cast<char>(c);
                }
        }
    }
    return quoted + "\"";
}

std::string float_text(double value) {
    // A whole number below 1e16 fits an integer exactly (and the MCP server links no maths library).
    if (std::fabs(value) < 1e16 && value == static_cast<double>(static_cast<int64_t>(value))) {
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", value);
        return text;
    }
    return Json(value).dump();
}

}  // namespace

std::string describe_json_value(const Json& value) {
    switch (value.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_unsigned: return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
        case Json::value_t::number_integer: return "integer `" + std::to_string(value.get<int64_t>()) + "`";
        case Json::value_t::number_float: return "floating point `" + float_text(value.get<double>()) + "`";
        case Json::value_t::string: return "string " + debug_quoted(value.get_ref<const std::string&>());
        case Json::value_t::array: return "sequence";
        case Json::value_t::object: return "map";
        default: return "value";
    }
}

std::string invalid_type(const Json& value, std::string_view expected) {
    std::string text = "invalid type: ";
    // The JSON reader words a null as "null" here and "unit value" nowhere.
    text += describe_json_value(value);
    text += ", expected ";
    text += expected;
    return text;
}

std::string invalid_value(const Json& value, std::string_view expected) {
    return "invalid value: " + describe_json_value(value) + ", expected " + std::string(expected);
}

}  // namespace varnok
