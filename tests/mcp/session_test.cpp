// Where a session's events go, as its environment says.

#include "support/calls.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::mcp::testing {
namespace {

// Starts the server under different environments and checks in which event log a filed call ends
// up, or that it is refused with the text below. Each row adds variables, and perhaps an
// active.json, to a fresh state root; one call is then made that files a single event, and the log
// it lands in shows which project and card the server settled on.
const char* const no_project =
    "This session knows no project, so there is no event log to write to and nothing was filed. The app names the "
    "project when it starts an agent; start this session from the app.";

struct SessionCase {
    const char* what;
    std::string active_json;  // written to the state root when not empty
    EnvList extra;            // on top of HOME and VARNOK_HOME
    const char* log;          // the log under projects/p1/events that gets the line, or "" for a refusal
};

// A session with a card completes it; one without files a card.
ToolAnswer file_something(const EnvList& env) {
    for (const auto& [name, value] : env) {
        // An empty value is passed over, so it counts as no card here just as the table expects of
        // the server; otherwise the empty card's row would call the wrong tool.
        if (name == "VARNOK_TASK" && !value.empty()) return call_tool(env, "complete", "{}");
    }
    return call_tool(env, "create_task", R"({"title":"T","body":"B"})");
}

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.what; }

class Sessions : public ::testing::TestWithParam<SessionCase> {};

TEST_P(Sessions, FileWhereTheEnvironmentSays) {
    const SessionCase& c = GetParam();
    StateRoot root;
    root.write_project(two_repo_project);
    if (!c.active_json.empty()) write_file(root.home + "/active.json", c.active_json);
    EnvList env = {{"HOME", root.home}, {"VARNOK_HOME", root.home}};
    for (auto [name, value] : c.extra) {
        // The state root's path is known only at run time, so a leading @ in a row stands for the
        // project folder: @/events becomes that path followed by /events.
        if (value.starts_with("@")) value = root.project + value.substr(1);
        env.emplace_back(name, value);
    }
    const ToolAnswer answer = file_something(env);
    if (*c.log == '\0') {
        EXPECT_TRUE(answer.is_error);
        EXPECT_EQ(answer.text, no_project);
        // The error answer alone would not show that nothing had been written first.
        EXPECT_TRUE(std::filesystem::is_empty(root.events));
    } else {
        EXPECT_FALSE(answer.is_error) << answer.text;
        EXPECT_EQ(logged_events(root.log(c.log)).size(), 1u);
    }
}

// The id ../projects/p1 leads back to the real project, so a check for an existing folder alone
// would accept it; the refusal has to come from the form of the id. The malformed file only lacks
// its closing brace, and the p1 inside it must not be used.
INSTANTIATE_TEST_SUITE_P(
    Environment, Sessions,
    ::testing::Values(
        SessionCase{"the project variable names the project", "", {{"VARNOK_PROJECT", "@"}, {"VARNOK_TASK", "c7"}}, "c7"},
        SessionCase{"an empty project variable gives way to the active project",
                    R"({"activeProjectId":"p1"})", {{"VARNOK_PROJECT", ""}, {"VARNOK_TASK", "c7"}}, "c7"},
        SessionCase{"the events variable wins over the project's own folder",
                    "", {{"VARNOK_PROJECT", "/nowhere"}, {"VARNOK_EVENTS", "@/events"}, {"VARNOK_TASK", "c7"}}, "c7"},
        SessionCase{"an empty card variable is no card", R"({"activeProjectId":"p1"})", {{"VARNOK_TASK", ""}},
                    "assistant"},
        SessionCase{"an active project id that is a number is ignored", R"({"activeProjectId":1})",
                    {{"VARNOK_TASK", "c7"}}, ""},
        SessionCase{"an empty active project id is ignored", R"({"activeProjectId":""})", {{"VARNOK_TASK", "c7"}}, ""},
        SessionCase{"an active project id that leads out of the projects folder is ignored",
                    R"({"activeProjectId":"../projects/p1"})", {{"VARNOK_TASK", "c7"}}, ""},
        SessionCase{"a malformed active.json is an empty one", R"({"activeProjectId":"p1")", {{"VARNOK_TASK", "c7"}},
                    ""}),
    [](const ::testing::TestParamInfo<SessionCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
}  // namespace varnok::mcp::testing
