// get_project and the assistant's project and repo proposals, black-box.

#include "support/calls.hpp"
#include "support/proposals.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::mcp::testing {
namespace {

// Drives get_project and the project and repo proposals through the tool interface, against a
// project with two registered repos and a third directory, docs, left free to register.
// expect_filed reads back the filed proposal and compares its tool, arguments and question;
// expect_refused compares the error text and checks that the log did not grow. The project and
// board are the shared state. Filing changes neither, so a test that needs another starting point
// rewrites the file itself.
class ProjectTools : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.home + "/code/api");
        std::filesystem::create_directories(root.home + "/code/web");
        std::filesystem::create_directories(root.home + "/code/docs");
        // web is stored with a trailing slash on purpose: adding the same directory without one
        // must still count as already registered.
        root.write_project(R"({"name":"P","repos":[
            {"name":"api","path":")" + root.home + R"(/code/api","setup":"make"},
            {"name":"web","path":")" + root.home + R"(/code/web/"}],
          "actions":[{"name":"Review","kind":"prompt","prompt":"x"},{"name":"Lint","kind":"command","command":"y"}]})");
        // The three started values are true, false and a string that is not a boolean; RemoveRepo
        // depends on how each is counted.
        root.write_board(R"({"version":2,"tasks":[
            {"id":"a","title":"Started web","repos":["web"],"started":true},
            {"id":"b","title":"Filed web","repos":["web"],"started":false},
            {"id":"c","title":"Also web","repos":["api","web"],"started":"yes"}]})");
    }
    // Relative paths resolve against cwd, and the default "/" makes the expected error texts
    // predictable.
    ToolAnswer call(const std::string& tool, const std::string& arguments, const std::string& cwd = "/") {
        return call_tool(root.session("assistant", ""), tool, arguments, cwd);
    }
    // The arguments are compared as text, so the order of keys in a proposal matters as well as
    // the values.
    void expect_filed(const std::string& tool, const std::string& arguments, const std::string& args,
                      const std::string& asked, const std::string& cwd = "/") {
        const Filed filed = filed_proposal(root, call(tool, arguments, cwd));
        EXPECT_EQ(filed.tool, tool) << arguments;
        EXPECT_EQ(filed.args, args) << arguments;
        EXPECT_EQ(filed.asked, asked) << arguments;
    }
    void expect_refused(const std::string& tool, const std::string& arguments, const std::string& text) {
        // Counted before the call, since a test may have filed proposals already.
        const size_t lines_before = assistant_log_lines(root);
        const ToolAnswer answer = call(tool, arguments);
        EXPECT_TRUE(answer.is_error) << arguments;
        EXPECT_EQ(answer.text, text) << tool << " " << arguments;
        EXPECT_EQ(assistant_log_lines(root), lines_before) << "a refusal files nothing: " << arguments;
    }
    StateRoot root;
};

TEST_F(ProjectTools, GetProjectAnswersTheStoredValuesAndTheirDefaults) {
    // Wrong types are treated field by field: the name 7 comes back as stored, while a string for
    // assistantAllow becomes an empty list and a null reviewRuns an empty string. Unknown keys
    // inside a repo are kept, but env is left out of the answer.
    root.write_project(R"({"name":7,"repos":[{"name":"api","path":"/r","setup":"make","extra":[1]}],
        "assistantAllow":"mcp__jira__*","reviewRuns":null,"env":{"A":"1"},
        "columns":[{"id":"qa","after":"review"}],"ticketBranch":"t/{key}"})");
    const ToolAnswer answer = call("get_project", "{}");
    // The column qa is declared after review, so it lands between review and approved in
    // columnOrder.
    EXPECT_EQ(Json::parse(answer.text).dump(),
              R"({"name":7,"repos":[{"name":"api","path":"/r","setup":"make","extra":[1]}],"ticketBranch":"t/{key}",)"
              R"("assistantInstructions":null,"taskInstructions":null,"assistantAllow":[],"actions":[],)"
              R"("columns":[{"id":"qa","after":"review"}],"reviewRuns":"",)"
              R"("columnOrder":["backlog","ready","development","review","qa","approved","done"],"maxConcurrent":3})");
    // A stored value is passed on even when it is null or a string. Only a file that is not an
    // object, or does not parse, gives the default of 3.
    for (const auto& [active, shown] : std::vector<std::pair<std::string, std::string>>{
             {R"({"maxConcurrent":null})", "null"}, {R"({"maxConcurrent":"4"})", "\"4\""}, {"[1]", "3"}, {"{", "3"}}) {
        write_file(root.home + "/active.json", active);
        EXPECT_EQ(Json::parse(call("get_project", "{}").text).at("maxConcurrent").dump(), shown) << active;
    }
}

TEST_F(ProjectTools, GetProjectRefusals) {
    expect_refused("get_project", R"({"x":1})", "unknown field `x`, there are no fields");
    root.write_project(R"({"name":"P"})");
    expect_refused("get_project", "{}", "This project names no repos.");
}

TEST_F(ProjectTools, UpdateProjectFilesTrimmedFieldsInTheirOrder) {
    // Names and text are trimmed, and list entries that are blank or not strings are dropped, so "
    // mcp__x " is the only pattern left. A blank ticketBranch stays as an empty string because
    // that turns the feature off. The arguments follow a fixed order, whereas the question lists
    // the fields alphabetically.
    expect_filed("update_project",
                 R"({"maxConcurrent":40,"name":" Q ","ticketBranch":"  ","assistantAllow":[" mcp__x ","",5],)"
                 R"("reviewRuns":"Lint","taskInstructions":" t "})",
                 R"({"fields":{"name":"Q","ticketBranch":"","taskInstructions":"t","assistantAllow":["mcp__x"],)"
                 R"("reviewRuns":"Lint","maxConcurrent":40}})",
                 "Change assistantAllow, maxConcurrent, name, reviewRuns, taskInstructions, ticketBranch on this "
                 "project.");
    // An empty list is a change in its own right, unlike a null, which counts as not passed.
    expect_filed("update_project", R"({"assistantAllow":[],"ticketBranch":"{key}"})",
                 R"({"fields":{"ticketBranch":"{key}","assistantAllow":[]}})",
                 "Change assistantAllow, ticketBranch on this project.");
}

TEST_F(ProjectTools, UpdateProjectRefusals) {
    const struct {
        const char* arguments;
        std::string text;
    } cases[] = {
        {R"({"name":" "})", "A project needs a name. It is what its tab shows."},
        {R"({"ticketBranch":"t/{KEY}"})",
         "A ticket branch pattern has to contain {key}, or every ticket would name the same branch. Pass an empty "
         "string to turn ticket branches off."},
        {R"({"assistantAllow":"mcp__x"})", "assistantAllow is a list of patterns, one per entry, not one string."},
        {R"({"reviewRuns":"review"})", "This project has no action called review. It has: Review, Lint."},
        {R"({"maxConcurrent":0})", "At least one session, or nothing in Ready would ever start."},
        {R"({"assistantAllow":null})",
         "Nothing to change. Pass at least one of name, ticketBranch, assistantInstructions, taskInstructions, "
         "assistantAllow, reviewRuns, maxConcurrent."},
    };
    // Action names match by exact case, which is why "review" is refused although Review exists.
    for (const auto& c : cases) expect_refused("update_project", c.arguments, c.text);
    // With no actions to list, the message has to end differently.
    root.write_project(R"({"name":"P","repos":[]})");
    expect_refused("update_project", R"({"reviewRuns":"x"})", "This project has no action called x. It has none.");
}

TEST_F(ProjectTools, AddRepoFilesTheResolvedPath) {
    const std::string docs = root.home + "/code/docs";
    // Differs from a registered path only in letter case: another directory here.
    std::filesystem::create_directories(root.home + "/code/API");
    // The home sign is expanded and the doubled slash, the dot and the trailing slash are removed
    // before filing. A blank name is treated as not given, so it appears neither in the arguments
    // nor in the question.
    expect_filed("add_repo", R"({"path":"~/code//./docs/","name":"  "})", R"({"path":")" + docs + R"("})",
                 "Register " + docs + " on this project.");
    expect_filed("add_repo", R"({"path":")" + root.home + R"(/code/API","name":" docs "})",
                 R"({"path":")" + root.home + R"(/code/API","name":"docs"})",
                 "Register " + root.home + "/code/API as docs on this project.");
}

TEST_F(ProjectTools, ARelativePathIsTheServersWorkingDirectorysAndFiledAbsolute) {
    const std::string code = root.home + "/code";
    // The last argument is the server's working directory. Both "./docs" and "docs" become the
    // same absolute path under it.
    expect_filed("add_repo", R"({"path":"./docs"})", R"({"path":")" + code + R"(/docs"})",
                 "Register " + code + "/docs on this project.", code);
    expect_filed("update_repo", R"({"repo":"api","path":"docs"})",
                 R"({"repo":"api","fields":{"path":")" + code + R"(/docs"}})", "Change path on api.", code);
}

TEST_F(ProjectTools, AddRepoRefusals) {
    std::filesystem::create_directories(root.home + "/code/API");
    expect_refused("add_repo", R"({"path":"~/code/nothing"})", "No directory at " + root.home + "/code/nothing.");
    // Only a tilde followed by a slash means the home directory. With a backslash it is an
    // ordinary relative name, looked up under the working directory "/".
    expect_refused("add_repo", R"({"path":"~\\code"})", "No directory at /~\\code.");
    // The stored path ends in a slash and this one does not, so the comparison has to ignore that
    // difference.
    expect_refused("add_repo", R"({"path":")" + root.home + R"(/code/web"})",
                   "That repo is already registered on this project.");
    expect_refused("add_repo", R"({"path":"~/code/docs","name":"web"})",
                   "Another repo on this project is already called web.");
    // The name becomes the folder of the assistant's worktrees.
    for (const char* name : {"..", "a/b", "-x"}) {
        expect_refused("add_repo", std::string(R"({"path":"~/code/docs","name":")") + name + "\"}",
                       std::string("not a repo name: ") + name);
    }
}

TEST_F(ProjectTools, RepoNamesAreAnyFolderNameTheAppWouldGive) {
    std::filesystem::create_directories(root.home + "/code/API");
    // Spaces and capitals are allowed, so the name check must not be narrowed to identifiers.
    expect_filed("add_repo", R"({"path":"~/code/API","name":"My App"})",
                 R"({"path":")" + root.home + R"(/code/API","name":"My App"})",
                 "Register " + root.home + "/code/API as My App on this project.");
    // The proposal above registered nothing, so the repo has to be written into the project before
    // it can be updated.
    root.write_project(R"({"name":"P","repos":[{"name":"My App","path":")" + root.home + R"(/code/API"}]})");
    expect_filed("update_repo", R"({"repo":"My App","defaultBranch":"develop"})",
                 R"({"repo":"My App","fields":{"defaultBranch":"develop"}})", "Change defaultBranch on My App.");
}

TEST_F(ProjectTools, UpdateRepoFilesTheChangedFieldsAndTheMergeOrder) {
    // Position sits beside fields, not inside it, so a change of order alone files an empty fields
    // object. The question calls it "merge order".
    expect_filed("update_repo", R"({"repo":"api","position":1})", R"({"repo":"api","fields":{},"position":1})",
                 "Change merge order on api.");
    // A blank setup is filed as an empty string, while a blank defaultBranch is refused further
    // down. Fields come out in a fixed order whatever order they were passed in.
    expect_filed("update_repo", R"({"position":2,"setup":"  ","defaultBranch":" develop ","repo":"web"})",
                 R"({"repo":"web","fields":{"defaultBranch":"develop","setup":""},"position":2})",
                 "Change defaultBranch, setup, merge order on web.");
}

TEST_F(ProjectTools, UpdateRepoRefusals) {
    // Positions count from 1, so with two repos both 0 and 3 are out of range. An empty path is
    // not taken as the working directory: the message shows it as nothing before the full stop.
    const struct {
        const char* arguments;
        std::string text;
    } cases[] = {
        {R"({"repo":"API","setup":"x"})", "This project has no repo called API. It has: api, web"},
        {R"({"repo":"api","path":""})", "No directory at ."},
        {R"({"repo":"api","defaultBranch":" "})", "A repo forks its cards from a branch, so it needs one named."},
        {R"({"repo":"api","defaultBranch":"-b"})", "A default branch is a branch name, and git takes no branch called -b."},
        {R"({"repo":"api","position":3})", "This project has 2 repos, so position must be 1 to 2."},
        {R"({"repo":"api","position":0})", "This project has 2 repos, so position must be 1 to 2."},
        {R"({"repo":"api"})", "Nothing to change. Pass at least one of path, defaultBranch, setup, position."},
    };
    for (const auto& c : cases) expect_refused("update_repo", c.arguments, c.text);
    // The name is checked even when it is already stored in the project, so being registered does
    // not let it through.
    root.write_project(R"({"name":"P","repos":[{"name":"../up","path":"/"}]})");
    expect_refused("update_repo", R"({"repo":"../up","setup":"x"})", "not a repo name: ../up");
}

TEST_F(ProjectTools, RemoveRepo) {
    // Cards a and c block the removal, so the string "yes" counts as started. Card b names web too
    // but is not listed, because its started is false.
    expect_refused("remove_repo", R"({"repo":"web"})",
                   "web has worktrees on it — Started web, Also web. Dropping it from the project would strand them. "
                   "Take those cards to Done first.");
    expect_refused("remove_repo", R"({"repo":"Web"})", "This project has no repo called Web. It has: api, web");
    // Only an unstarted card is left, and that alone does not stop the removal.
    root.write_board(R"({"version":2,"tasks":[{"id":"b","title":"Filed","repos":["web"],"started":false}]})");
    expect_filed("remove_repo", R"({"repo":"web"})", R"({"repo":"web"})", "Drop web from this project.");
    // The board still holds no started card, so the worktree check passes and the rule about the
    // last repo is what answers.
    root.write_project(R"({"name":"P","repos":[{"name":"web","path":"/"}]})");
    expect_refused("remove_repo", R"({"repo":"web"})",
                   "web is the only repo on this project, and a project without one has nothing to file work "
                   "against. Add another before dropping it.");
}

}  // namespace
}  // namespace varnok::mcp::testing
