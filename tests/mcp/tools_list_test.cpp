// "tools/list" per role, byte for byte: with and without a project file, with
// and without a card of the session's own.

#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::mcp::testing {
namespace {

// One row of the table below: the session to start and the file its answer must equal.
struct ListCase {
    const char* role;
    bool with_project;
    bool with_card;
    const char* golden;  // file under the golden directory
};

// GoogleTest finds this by its name and argument type and uses it to describe the row when a case
// fails. The empty role is shown as "task".
void PrintTo(const ListCase& c, std::ostream* out) {
    *out << (*c.role ? c.role : "task") << (c.with_project ? " with project.json" : " without project.json")
         << (c.with_card ? " with a card" : " without a card");
}

class ToolsList : public ::testing::TestWithParam<ListCase> {};

TEST_P(ToolsList, MatchesTheCatalogue) {
    const ListCase& c = GetParam();
    StateRoot root;
    if (c.with_project) {
        // The project also adds a column of its own, so the golden files for a project cover more
        // than the repo names.
        root.write_project(
            R"({"name":"P","repos":[{"name":"api"},{"name":"web"}],"columns":[{"id":"qa","after":"review"}]})");
    }
    // The request is the whole input, so the server meets the end of it after one reply and the
    // run can finish. Without a card the task is "", which leaves VARNOK_TASK unset.
    const auto run = run_server(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                "\n",
                                root.session(c.role, c.with_card ? "c1" : ""));
    EXPECT_EQ(run.status, 0);
    // The comparison includes the final line feed. A golden file that is missing reads as empty
    // text and so fails against any output.
    EXPECT_EQ(run.out, read_file(std::string(GOLDEN_DIR) + "/" + c.golden));
}

// Three roles, each with and without a project and a card, make twelve rows. For the task role and
// the assistant both card rows name the same golden file, which states that a card changes nothing
// there; the action role has four different files. Test names come from the row's position, case0
// to case11, so a row inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(
    Roles, ToolsList,
    ::testing::Values(ListCase{"", false, true, "tools_list_task.jsonl"},
                      ListCase{"", false, false, "tools_list_task.jsonl"},
                      ListCase{"", true, true, "tools_list_task_project.jsonl"},
                      ListCase{"", true, false, "tools_list_task_project.jsonl"},
                      ListCase{"assistant", false, true, "tools_list_assistant.jsonl"},
                      ListCase{"assistant", false, false, "tools_list_assistant.jsonl"},
                      ListCase{"assistant", true, true, "tools_list_assistant_project.jsonl"},
                      ListCase{"assistant", true, false, "tools_list_assistant_project.jsonl"},
                      ListCase{"action", false, true, "tools_list_action_card.jsonl"},
                      ListCase{"action", false, false, "tools_list_action.jsonl"},
                      ListCase{"action", true, true, "tools_list_action_card_project.jsonl"},
                      ListCase{"action", true, false, "tools_list_action_project.jsonl"}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return "case" + std::to_string(info.index); });

// The role is matched by exact case: "Assistant" with a capital gets the same list as a session
// with no role.
TEST(ToolsListRole, AnyOtherRoleValueIsTheTaskRole) {
    StateRoot root;
    const auto run = run_server(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                "\n",
                                root.session("Assistant", "c1"));
    EXPECT_EQ(run.out, read_file(std::string(GOLDEN_DIR) + "/tools_list_task.jsonl"));
}

// The expected file is the one used for an assistant without any project.json, so an empty repo
// list must have the same effect as no project file.
TEST(ToolsListRole, AProjectThatNamesNoReposLeavesRepoParametersAlone) {
    StateRoot root;
    root.write_project(R"({"name":"P","repos":[]})");
    const auto run = run_server(R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                                "\n",
                                root.session("assistant", ""));
    EXPECT_EQ(run.out, read_file(std::string(GOLDEN_DIR) + "/tools_list_assistant.jsonl"));
}

}  // namespace
}  // namespace varnok::mcp::testing
