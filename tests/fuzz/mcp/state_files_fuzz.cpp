// The files an agent or a person can write that the MCP server reads: the input's first line
// names one (board.json, project.json, active.json, events/assistant.jsonl, events/3f2a9c1e.jsonl),
// the rest becomes its content, and the tools that read it are called as agents call them.

#include "base/json.hpp"
#include "mcp/project_fixture.hpp"
#include "mcp/protocol/dispatch.hpp"
#include "platform/environment.hpp"
#include "support/fuzz_input.hpp"

#include <string>

namespace {

using varnok::Json;

const char* const written_files[] = {"board.json", "project.json", "active.json", "events/assistant.jsonl",
                                     "events/3f2a9c1e.jsonl"};

Json tool_call(const char* name, Json arguments = Json::object()) {
    return {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"},
            {"params", {{"name", name}, {"arguments", std::move(arguments)}}}};
}

// One call per reader, as few as reach them all (each call costs much under the sanitizers): the
// card listing, a card and its diff, the project, and a card that is only in a log.
const Json& reading_calls() {
    static const Json calls = Json::array({
        tool_call("list_tasks", {{"column", "review"}}),
        tool_call("get_diff", {{"id", "a81d04b7"}}),
        tool_call("get_project"),
        tool_call("show_task", {{"id", "ffffffff"}}),
    });
    return calls;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace varnok;
    static const fuzzing::ProjectFixture project;
    const auto [name, content] = fuzzing::first_line(fuzzing::as_text(data, size));
    for (const char* file : written_files) {
        if (name != file) continue;
        fuzzing::write_whole_file(project.path(file).c_str(), content);
        // A session without VARNOK_PROJECT takes its project from active.json.
        (void)mcp::mcp_context(platform::Environment({"VARNOK_HOME=" + project.session(mcp::Role::task).home}));
        const mcp::McpContext assistant = project.session(mcp::Role::assistant);
        for (const Json& call : reading_calls()) (void)mcp::handle_request(assistant, call);
        // A card's own session reads its card and its own log.
        (void)mcp::handle_request(project.session(mcp::Role::task, "3f2a9c1e"), tool_call("selected_task"));
    }
    project.restore();
    return 0;
}
