// The rules the proposing tools apply to what agents write: branch names (held
// against git's own judgement), the params an action's text reads, and how a
// repository path is tidied and made absolute.

#include "mcp/git/branch_name.hpp"
#include "mcp/tools/action_params.hpp"
#include "mcp/tools/repo_path.hpp"
#include "platform/spawn/spawn.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnok::mcp {
namespace {

// Git's exit status is the answer. If git cannot be run, the failure is recorded and the name
// counts as refused.
bool git_takes_branch(const std::string& name) {
    platform::SpawnOptions options;
    options.program = "/usr/bin/git";
    options.args = {"check-ref-format", "--branch", name};
    options.environment = {std::string("PATH=") + std::getenv("PATH"), "GIT_CONFIG_GLOBAL=/dev/null",
                           "GIT_CONFIG_NOSYSTEM=1"};
    // The root directory keeps the answer from depending on the repository the tests are run in,
    // which matters for "@{-1}", a form git expands from earlier checkouts.
    options.cwd = "/";
    auto finished = platform::run_to_end(options);
    EXPECT_TRUE(finished.ok());
    return finished.ok() && finished->code == 0;
}

TEST(BranchNames, AgreeWithGit) {
    const char* names[] = {"main", "feature/x", "release-1.2", "a_b", "v1.0", "x@y", "HEAD", "-x", "--output=f",
                           "a..b", "a b", "a~1", "a^", "a:b", "a?", "a*", "a[", "a\\b", "a/", "/a", "a//b", ".a",
                           "a/.b", "a.lock", "a/b.lock/c", "a.", "a@{1}", "@{-1}", "a\tb", "\x7f", "ünï", "a/-b",
                           "HEAD/x", "x/HEAD"};
    // No expected values are listed: the installed git decides, so a new name can be added without
    // working out its answer.
    for (const char* name : names) EXPECT_EQ(is_branch_name(name), git_takes_branch(name)) << name;
    // git would make a branch called "@", but as a revision it means HEAD.
    EXPECT_FALSE(is_branch_name("@"));
}

TEST(BranchNames, RefusalsNameTheValueAsItWillBeWritten) {
    // The text starts with a space because it follows directly after the refused value.
    const std::string unseen = " holds white space or a character that shows nothing, so it could pass for another branch.";
    const struct {
        const char* base;
        std::string refusal;  // empty: taken
    } cases[] = {
        {"main", ""},
        {"ünïcode", ""},
        {" ", "A base is a branch name. Leave it out to say nothing about where the card lands."},
        {" -x", "A base is a branch name, and git takes no branch called  -x."},
        {" main ", "A base is a branch name, and git takes no branch called  main ."},
        {"main\n", "A base is a branch name, and git takes no branch called main\n."},
        {"main\u00a0", "A base is a branch name, and main\u00a0" + unseen},
        {"ma\u200bin", "A base is a branch name, and ma\u200bin" + unseen},
        {"main\u202e", "A base is a branch name, and main\u202e" + unseen},
        {"main\u3000x", "A base is a branch name, and main\u3000x" + unseen},
    };
    // The value is repeated untrimmed, so " main " leaves two spaces after "called". A plain space
    // or line feed gets the message about git, while the last four cases get the one about unseen
    // characters. A value of nothing but a space gets advice to leave the base out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        auto checked = check_base(c.base);
        // An accepted base is compared as an empty string, which is why an empty `refusal` stands
        // for acceptance.
        EXPECT_EQ(checked.ok() ? "" : checked.error(), c.refusal);
    }
}

TEST(ActionParams, ADollarFollowedByTheNameAndNoMoreNameCharacters) {
    // A digit, letter or underscore after the name makes it another name, so $PORTS and $PORT_2 do
    // not read PORT, but $PORT-2 does because a dash ends the name. An opening brace needs no
    // closing one, yet a second brace spoils the match. The search goes on past a dollar that
    // belongs to another name, as in "$X $PORT".
    const struct {
        const char* text;
        bool reads;
    } cases[] = {{"run ${PORT}", true}, {"run $PORT", true},   {"run ${PORT", true},     {"run $PORTS", false},
                 {"run $PORT_2", false}, {"run $PORT-2", true}, {"run ${{PORT}", false}, {"run PORT", false},
                 {"$X $PORT", true},     {"$", false},          {"x$PORT", true}};
    for (const auto& c : cases) EXPECT_EQ(reads_param(c.text, "PORT"), c.reads) << c.text;
}

TEST(RepoPaths, TidiedAndMadeAbsolute) {
    // Outer spaces, doubled slashes, "." parts and a final slash go, but ".." is kept, so "../api"
    // becomes "/work/../api". A tilde means the home only when it stands alone or before a slash;
    // "~other/x" is an ordinary relative path. Blank text stays empty instead of turning into the
    // working directory, and a byte that is not UTF-8 becomes the replacement character.
    const struct {
        const char* text;
        const char* resolved;
    } cases[] = {
        {"  /srv//code/./api/ ", "/srv/code/api"},
        {"~", "/home/u"},
        {"~/code/", "/home/u/code"},
        {"~\\code", "/work/~\\code"},
        {"~other/x", "/work/~other/x"},
        {"api", "/work/api"},
        {"./api", "/work/api"},
        {"../api", "/work/../api"},
        {".", "/work"},
        {"", ""},
        {"   ", ""},
        {"/", "/"},
        {"/a/\xff", "/a/\xef\xbf\xbd"},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_repo_path(c.text, "/home/u", "/work"), c.resolved) << c.text;
    // Without a home the tilde cannot be expanded and is treated as a plain directory name.
    EXPECT_EQ(resolve_repo_path("~/x", std::nullopt, "/work"), "/work/~/x");
}

}  // namespace
}  // namespace varnok::mcp
