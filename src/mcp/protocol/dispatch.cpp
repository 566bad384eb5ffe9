/*
 * Picks the answer to a parsed JSON-RPC request by its method name and builds the reply for the
 * caller to write. A tool call must first find its name among those offered to the session's role,
 * then a body to run, whose answer or error is wrapped as text content. Faults take two shapes: a
 * failed tool call is a normal result marked isError, while an unknown method or unreadable line
 * gives a JSON-RPC error. Between requests only the lists of tool names are kept.
 */
#include "mcp/protocol/dispatch.hpp"

#include "mcp/board/values.hpp"
#include "mcp/catalogue/fill_tool_schemas.hpp"
#include "mcp/catalogue/role_tools.hpp"
#include "mcp/text/json_text.hpp"
#include "mcp/tools/tool_bodies.hpp"

#include <algorithm>
#include <string>
#include <vector>

namespace varnok::mcp {
namespace {

// Used only when the client's initialize names no version; otherwise the client's own value is
// sent back.
constexpr std::string_view default_protocol_version = "2024-11-05";

Json success(const Json& id, Json result) {
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["result"] = std::move(result);
    return reply;
}

Json protocol_error(const Json& id, int code, std::string_view message) {
    Json error = Json::object();
    error["code"] = code;
    error["message"] = message;
    Json reply = Json::object();
    reply["jsonrpc"] = "2.0";
    reply["id"] = id;
    reply["error"] = std::move(error);
    return reply;
}

// MCP expects a list of content items, so even a single text is put in an array.
Json text_content(std::string text) {
    Json item = Json::object();
    item["type"] = "text";
    item["text"] = std::move(text);
    return Json::array({std::move(item)});
}

Json initialize_result(const Json& params) {
    Json result = Json::object();
    auto requested = params.find("protocolVersion");
    result["protocolVersion"] = requested != params.end() ? *requested : Json(default_protocol_version);
    result["capabilities"] = {{"tools", Json::object()}};
    result["serverInfo"] = {{"name", "varnok"}, {"version", "1"}};
    return result;
}

std::vector<std::string> names_of(const ToolList& tools) {
    std::vector<std::string> names;
    for (const ToolSpec& tool : tools) names.push_back(tool.name);
    return names;
}

// The names are read from each role's catalogue once: a catalogue makes every tool's schema, which
// is most of what a call would otherwise cost.
bool role_offers(const McpContext& context, std::string_view name) {
    static const std::vector<std::string> task_tools = names_of(task_session_tools());
    static const std::vector<std::string> assistant_tools = names_of(assistant_session_tools());
    static const std::vector<std::string> action_tools = names_of(action_session_tools());
    // Any role other than task and assistant gets the action tools, so a new Role needs its own
    // branch here.
    const std::vector<std::string>& names = context.role == Role::task        ? task_tools
                                            : context.role == Role::assistant ? assistant_tools
                                                                              : action_tools;
    return std::find(names.begin(), names.end(), name) != names.end();
}

Json call_tool(const McpContext& context, const Json& id, const Json& params) {
    const std::string name = key_text(params, "name");
    // The role is asked first, so a tool that exists but is not offered to this role gets the same
    // answer as an unknown one.
    const ToolBody body = role_offers(context, name) ? tool_body(name) : nullptr;
    if (!body) return tool_error(id, "No such tool.");
    const Json& given = key_value(params, "arguments");
    // Missing arguments, or ones that are not an object, become an empty object, so a body can
    // count on getting an object.
    auto answer = body(context, given.is_object() ? given : Json::object());
    if (!answer) return tool_error(id, answer.error());
    Json result = Json::object();
    result["content"] = text_content(pretty_json(*answer));
    return success(id, std::move(result));
}

}  // namespace

Json tool_error(const Json& id, std::string_view text) {
    Json result = Json::object();
    result["isError"] = true;
    result["content"] = text_content(std::string(text));
    return success(id, std::move(result));
}

// The id is null because a line that could not be parsed has none to give back; -32700 is
// JSON-RPC's parse error.
Json parse_error_reply(std::string_view message) { return protocol_error(nullptr, -32700, message); }

std::optional<Json> handle_request(const McpContext& context, const Json& request) {
    const Json& id = key_value(request, "id");
    const std::string method = key_text(request, "method");
    const Json& given_params = key_value(request, "params");
    const Json params = given_params.is_object() ? given_params : Json::object();

    if (method == "initialize") return success(id, initialize_result(params));
    // Every receiver answers a ping, so that clients can check the server is alive.
    if (method == "ping") return success(id, Json::object());
    if (method == "tools/list") return success(id, Json{{"tools", fill_tool_schemas(context)}});
    if (method == "tools/call") return call_tool(context, id, params);
    // This stands after the known methods, so those are answered even without an id. A
    // notification such as "notifications/initialized" ends here, since JSON-RPC wants no reply to
    // it.
    if (id.is_null()) return std::nullopt;
    return protocol_error(id, -32601, "Unknown method " + method);
}

}  // namespace varnok::mcp
