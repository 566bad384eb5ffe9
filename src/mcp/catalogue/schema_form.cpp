/*
 * Small builders that assemble JSON Schema fragments for tool inputs. The property builders
 * produce one definition each, string_list_property by nesting a string property in
 * array_property, and object_schema gathers named definitions into the object a ToolSpec carries.
 */
#include "mcp/catalogue/schema_form.hpp"

namespace varnok::mcp {
namespace {

void add_description(Json& property, std::string_view description) {
    // Keeps an empty description from appearing as an empty string.
    if (!description.empty()) property["description"] = description;
}

}  // namespace

Json property(std::string_view type, std::string_view description) {
    Json result = Json::object();
    result["type"] = type;
    add_description(result, description);
    return result;
}

Json string_list_property(std::string_view description) { return array_property(property("string"), description); }

Json enum_property(std::initializer_list<std::string_view> values, std::string_view description) {
    Json result = Json::object();
    result["type"] = "string";
    result["enum"] = Json::array();
    for (std::string_view value : values) result["enum"].push_back(value);
    add_description(result, description);
    return result;
}

Json array_property(Json item_schema, std::string_view description) {
    Json result = Json::object();
    result["type"] = "array";
    result["items"] = std::move(item_schema);
    add_description(result, description);
    return result;
}

// Each definition is copied, because elements of an initializer_list are const. If a name occurs
// twice, the later definition replaces the earlier one.
Json object_schema(std::initializer_list<std::pair<std::string_view, Json>> properties,
                   std::initializer_list<std::string_view> required) {
    Json schema = Json::object();
    schema["type"] = "object";
    // Set before the loop so that object_schema({}) still yields "properties": {}, which
    // fill_tool_schemas insists on.
    schema["properties"] = Json::object();
    for (const auto& [name, definition] : properties) schema["properties"][std::string(name)] = definition;
    if (required.size() > 0) {
        schema["required"] = Json::array();
        for (std::string_view name : required) schema["required"].push_back(name);
    }
    return schema;
}

}  // namespace varnok::mcp
