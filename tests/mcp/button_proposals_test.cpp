// set_action and delete_action, black-box: the action object each kind files,
// the kind rules, params, places and positions.

#include "support/calls.hpp"
#include "support/proposals.hpp"
#include "support/state_root.hpp"

#include <gtest/gtest.h>

namespace varnok::mcp::testing {
namespace {

// Calls the button tools as an assistant without a card and compares what they file. Each call
// opens a new session, so a test may rewrite the project between calls.
class ButtonProposals : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests count on this setup. Three actions put the last place at 3 for an existing
        // button and at 4 for a new one, a name already here makes a call a change, and the qa
        // column must turn up after review among the places a button can show in.
        root.write_project(R"({"name":"P","repos":[{"name":"api"},{"name":"web"}],
            "columns":[{"id":"qa","after":"review"}],
            "actions":[{"name":"Review"},{"name":"Lint"},{"name":"Ship"}]})");
    }
    ToolAnswer call(const std::string& tool, const std::string& arguments) {
        return call_tool(root.session("assistant", ""), tool, arguments);
    }
    // The filed arguments are compared as text, so the order of their keys counts as much as their
    // values.
    void expect_filed(const std::string& tool, const std::string& arguments, const std::string& args,
                      const std::string& asked) {
        const Filed filed = filed_proposal(root, call(tool, arguments));
        EXPECT_EQ(filed.tool, tool) << arguments;
        EXPECT_EQ(filed.args, args) << arguments;
        EXPECT_EQ(filed.asked, asked) << arguments;
    }
    StateRoot root;
};

TEST_F(ButtonProposals, EachKindFilesItsOwnKeysInOrder) {
    // The keys arrive shuffled and are filed in a fixed order. The label and the branch lose their
    // outer blanks, a repo named twice stays twice, and an empty showIn is kept.
    expect_filed("set_action",
                 R"({"showIn":[],"from":"{branch}","repos":["web","web"],"merge":" main ","kind":"merge",)"
                 R"("name":" Land "})",
                 R"({"action":{"kind":"merge","name":"Land","merge":"main","repos":["web","web"],"from":"{branch}",)"
                 R"("showIn":[]}})",
                 "Add the Land button.");
    // Lint exists, so this is a change. A param keeps only its trimmed name and its default: the
    // label is dropped, and so is a default of null. Both ${PORT} and $N count as reading a param.
    // The position is filed beside the action, not within it.
    expect_filed("set_action",
                 R"({"name":"Lint","kind":"command","command":"make lint PORT=${PORT} N=$N","repo":"api",)"
                 R"("params":[{"name":" PORT ","default":8080,"label":"x"},{"name":"N","default":null}],)"
                 R"("showIn":["qa","project"],"position":3})",
                 R"({"action":{"kind":"command","name":"Lint","command":"make lint PORT=${PORT} N=$N","repo":"api",)"
                 R"("params":[{"name":"PORT","default":8080},{"name":"N"}],"showIn":["qa","project"]},"position":3})",
                 "Change the Lint button.");
    // The prompt reads PORT even though its brace is never closed. Position 4 is one past the
    // three actions, which a new button may take, and needsWorktree is filed although it is false.
    expect_filed("set_action",
                 R"({"name":"Ask","kind":"prompt","prompt":"Review ${PORT","params":[{"name":"PORT"}],)"
                 R"("model":"m","agent":"codex","needsWorktree":false,"position":4})",
                 R"({"action":{"kind":"prompt","name":"Ask","prompt":"Review ${PORT","params":[{"name":"PORT"}],)"
                 R"("needsWorktree":false,"agent":"codex","model":"m"},"position":4})",
                 "Add the Ask button.");
    // An empty params list is left out of what is filed, unlike the empty showIn above.
    expect_filed("set_action", R"({"name":"Go","kind":"command","command":"x","params":[]})",
                 R"({"action":{"kind":"command","name":"Go","command":"x"}})", "Add the Go button.");
}

TEST_F(ButtonProposals, Refusals) {
    // A valid command that reads PORT. The cases below add one more key to it, so that key is what
    // gets refused.
    const std::string cmd = R"("name":"B","kind":"command","command":"run $PORT")";
    // Some rules show only in the pairing of call and text. A key that does not fit the kind is
    // refused even when its value is empty, as with command on a merge. Unknown keys, repos and
    // places are all listed in one answer. Kinds and repos are matched by exact case. Reading
    // $PORTS does not count as reading PORT, since the shell would take the longer name. The
    // position limit is 4 for the new button B but 3 for Ship, which already has a place.
    const struct {
        std::string arguments;
        std::string text;
    } cases[] = {
        {R"({"name":"B","kind":"merge","merge":"main","colour":1,"size":2})", "An action has no colour or size to it."},
        {R"({"name":"  ","kind":"merge","merge":"main"})", "An action needs a label. It is the button."},
        {R"({"name":"B","kind":"Merge","merge":"main"})", "No kind called Merge. They are: merge, command, prompt."},
        {R"({"name":"B","kind":"merge","merge":"main","prompt":"p","command":""})",
         "A merge action has no command or prompt to it."},
        {R"({"name":"B","kind":"command","command":" "})", "A command action needs the line it runs."},
        {R"({"name":"B","kind":"merge"})", "A merge action needs the branch it merges into."},
        // Both branches of a merge reach git when the button runs.
        {R"({"name":"B","kind":"merge","merge":" --upload-pack=x "})",
         "A merge target is a branch name, and git takes no branch called --upload-pack=x."},
        {R"({"name":"B","kind":"merge","merge":"main..dev"})",
         "A merge target is a branch name, and git takes no branch called main..dev."},
        {R"({"name":"B","kind":"merge","merge":"main","from":"-x"})",
         "A merge source is a branch name, and git takes no branch called -x."},
        {R"({"name":"B","kind":"merge","merge":"main","from":"a b"})",
         "A merge source is a branch name, and git takes no branch called a b."},
        {R"({"name":"B","kind":"command","command":"x","repos":["api"]})",
         "Only a merge runs in more than one repo. A command runs in one worktree, so leave repos out of it. Name it "
         "with repo."},
        {R"({"name":"B","kind":"merge","merge":"main","repos":[]})",
         "A merge with no repos merges nothing. Leave repos out for all of them."},
        {R"({"name":"B","kind":"merge","merge":"main","repos":["api","Web","x"]})",
         "This project has no repo called Web, x. It has: api, web"},
        {R"({"name":"B","kind":"merge","merge":"main","repo":"api"})",
         "Only a command names one repo to run in. A merge has none, so leave repo out of it. Name them with repos."},
        {R"({"name":"B","kind":"merge","merge":"main","params":[]})",
         "A merge has no text to read a parameter out of, so leave params out of it."},
        {"{" + cmd + R"(,"params":["PORT"]})", "Each param is an object with a name, and optionally a default."},
        {"{" + cmd + R"(,"params":[{"name":5}]})",
         "“5” cannot be a shell variable. A param's name starts with a letter or an underscore and holds letters, "
         "digits and underscores."},
        {"{" + cmd + R"(,"params":[{"name":"A-B"}]})",
         "“A-B” cannot be a shell variable. A param's name starts with a letter or an underscore and holds letters, "
         "digits and underscores."},
        {"{" + cmd + R"(,"params":[{"name":"PORT"},{"name":" PORT "}]})",
         "PORT is named twice. Two params under one name are one variable."},
        {R"({"name":"B","kind":"command","command":"run $PORTS","params":[{"name":"PORT"}]})",
         "The command never reads PORT. Write ${PORT} where the value goes."},
        {"{" + cmd + R"(,"from":"x"})",
         "Only a merge merges a branch. A command has none to name, so leave from out of it."},
        {"{" + cmd + R"(,"model":"m","needsWorktree":true})",
         "Only a prompt takes a turn. A command runs without an agent, so leave needsWorktree out of it."},
        {R"({"name":"B","kind":"prompt","prompt":"p","agent":"gpt"})", "No agent called gpt. They are: claude, codex."},
        {"{" + cmd + R"(,"showIn":["Review","project","x"]})",
         "This board has nowhere called Review, x. It has: backlog, ready, development, review, qa, approved, done, "
         "project."},
        {"{" + cmd + R"(,"position":0})", "This project has 3 actions, so position must be 1 to 4."},
        {R"({"name":"Ship","kind":"command","command":"x","position":4})",
         "This project has 3 actions, so position must be 1 to 3."},
    };
    for (const auto& c : cases) {
        const ToolAnswer answer = call("set_action", c.arguments);
        EXPECT_TRUE(answer.is_error) << c.arguments;
        // The whole text is compared, because it is what tells the caller how to put the call
        // right.
        EXPECT_EQ(answer.text, c.text) << c.arguments;
    }
    // Counted once after the loop: nothing has been filed in this test, so a line from any of the
    // cases would show here.
    EXPECT_EQ(assistant_log_lines(root), 0u);
}

TEST_F(ButtonProposals, ThePositionNounFollowsTheCount) {
    // With a single action a new button may stand at 1 or 2, while the existing one can only stay
    // at 1. The refusal must then say "1 action" and not "1 actions".
    root.write_project(R"({"name":"P","repos":[],"actions":[{"name":"Only"}]})");
    expect_filed("set_action", R"({"name":"New","kind":"command","command":"x","position":2})",
                 R"({"action":{"kind":"command","name":"New","command":"x"},"position":2})", "Add the New button.");
    EXPECT_EQ(call("set_action", R"({"name":"Only","kind":"command","command":"x","position":2})").text,
              "This project has 1 action, so position must be 1 to 1.");
}

TEST_F(ButtonProposals, DeleteAction) {
    expect_filed("delete_action", R"({"name":"Lint"})", R"({"name":"Lint"})", "Remove the Lint button.");
    // The name must match exactly here, so a trailing blank makes it another name, whereas
    // set_action trims the label it is given.
    EXPECT_EQ(call("delete_action", R"({"name":"Lint "})").text,
              "This project has no action called Lint . It has: Review, Lint, Ship.");
    // A project without an actions key is read as having no buttons, and the answer says so
    // instead of listing nothing.
    root.write_project(R"({"name":"P","repos":[]})");
    EXPECT_EQ(call("delete_action", R"({"name":"Lint"})").text, "This project has no action called Lint. It has none.");
}

}  // namespace
}  // namespace varnok::mcp::testing
