// Our `add` in a card's worktree leaves the nested repositories out of its paths, and changes
// nothing else about what it adds.

#include "host/env/nested_repositories.hpp"

#include <gtest/gtest.h>

namespace varnok::env {
namespace {

using Strings = std::vector<std::string>;
using namespace std::string_literals;

TEST(NestedRepositories, TheGitlinksAreTheEntriesOfTheirMode) {
    // Each entry ends in a NUL, and the s suffix keeps those NULs inside the string. The third
    // entry has 160000 in its path but 100755 as its mode, so a search of the whole line would
    // wrongly pick it. The last has a tab in its path, so only the first tab ends the fields.
    const std::string staged = "100644 aa 0\tREADME.md\0"s
                               "160000 bb 0\tsub\0"s
                               "100755 cc 0\trun 160000 me\0"s
                               "160000 dd 0\tdeep/er/lib with\ttab\0"s;
    EXPECT_EQ(gitlink_paths(staged), (Strings{"sub", "deep/er/lib with\ttab"}));
    EXPECT_EQ(gitlink_paths(""), Strings{});
}

// Exclusions are appended only when the arguments already select something, through an option such
// as -A or -u or through a path.
TEST(NestedRepositories, AnAddLeavesThemOutOnlyWhereItWouldPassOverThem) {
    const Strings sub = {"sub", "lib/x"};
    // In git's pathspec magic, top counts from the worktree's root, exclude takes the path away,
    // and literal turns off wildcards in it.
    const std::string out_sub = ":(top,exclude,literal)sub", out_x = ":(top,exclude,literal)lib/x";
    struct Case {
        Strings args;
        Strings gitlinks;
        Strings expected;
    };
    // A "--" goes in before the exclusions unless the arguments have one already, as in the "-odd"
    // case, where a second would be read as a path. In the --chmod case +x is the option's value
    // and not a path, so nothing is appended.
    const Case cases[] = {
        {{"add", "-A"}, sub, {"add", "-A", "--", out_sub, out_x}},
        {{"add", "--all"}, sub, {"add", "--all", "--", out_sub, out_x}},
        {{"add", "-u"}, sub, {"add", "-u", "--", out_sub, out_x}},
        {{"add", "-vA"}, sub, {"add", "-vA", "--", out_sub, out_x}},
        {{"--no-optional-locks", "add", "-A"}, sub, {"--no-optional-locks", "add", "-A", "--", out_sub, out_x}},
        {{"add", "notes.md"}, sub, {"add", "notes.md", "--", out_sub, out_x}},
        {{"add", "--", "-odd"}, sub, {"add", "--", "-odd", out_sub, out_x}},
        // Nothing named, nothing added: left out, the paths would stand alone and add everything else.
        {{"add"}, sub, {"add"}},
        {{"add", "--chmod", "+x"}, sub, {"add", "--chmod", "+x"}},
        {{"add", "--refresh"}, sub, {"add", "--refresh"}},
        {{"add", "-A"}, {}, {"add", "-A"}},
    };
    for (const Case& c : cases) {
        auto given = add_leaving_out(c.args, c.gitlinks);
        ASSERT_TRUE(given.ok()) << ::testing::PrintToString(c.args) << given.error();
        EXPECT_EQ(*given, c.expected) << ::testing::PrintToString(c.args);
    }
}

// The call is refused with a reason where appended exclusions could not work.
TEST(NestedRepositories, PathsThatCannotLeaveThemOutAreRefused) {
    const Strings sub = {"sub"};
    // Under --literal-pathspecs git would take ":(top,exclude,literal)sub" as a plain file name.
    EXPECT_EQ(add_leaving_out({"--literal-pathspecs", "add", "-A"}, sub).error(), "its paths are taken literally");
    // Git does not accept paths on the command line together with --pathspec-from-file, in either
    // spelling of the option.
    EXPECT_EQ(add_leaving_out({"add", "--pathspec-from-file=list"}, sub).error(), "its paths come from a file");
    EXPECT_EQ(add_leaving_out({"add", "--pathspec-from-file", "list"}, sub).error(), "its paths come from a file");
    // With no nested repository there is nothing to leave out.
    EXPECT_TRUE(add_leaving_out({"--literal-pathspecs", "add", "--pathspec-from-file=list"}, {}).ok());
}

}  // namespace
}  // namespace varnok::env
