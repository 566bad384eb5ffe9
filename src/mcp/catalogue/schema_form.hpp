#pragma once
// The form every tool's input schema takes: {"type":"object","properties":{...}}
// with "required" only when something is required, and properties written
// "type", then "items" or "enum", then "description".

#include "base/json.hpp"

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok::mcp {

struct ToolSpec {
    std::string name;
    std::string description;
    Json inputSchema;
};

using ToolList = std::vector<ToolSpec>;

// A property of one plain type; an empty description is left out.
Json property(std::string_view type, std::string_view description = {});
// An array of strings.
Json string_list_property(std::string_view description = {});
// A string with allowed values.
Json enum_property(std::initializer_list<std::string_view> values, std::string_view description = {});
// An array whose elements follow `item_schema`.
Json array_property(Json item_schema, std::string_view description = {});

Json object_schema(std::initializer_list<std::pair<std::string_view, Json>> properties,
                   std::initializer_list<std::string_view> required = {});

}  // namespace varnok::mcp
