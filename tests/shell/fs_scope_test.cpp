/*
 * Checks the file-system scope from its parts up to its use in the application. Path normalisation
 * and glob matching are tested as plain functions, then grants on a scope of their own. The last
 * test sends a command through the dispatcher and looks at the application's scope before and
 * after, so it also covers the link between the two.
 */
#include "shell/fs_scope.hpp"

#include "app/application.hpp"
#include "app/dispatcher.hpp"
#include "support/immediate_loop.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::shell {
namespace {

TEST(FsScope, NormalisesAbsolutePathsAndRefusesOthers) {
    // In the first case "." and the empty part drop out, ".." takes back "c", and the trailing
    // slash goes, which leaves /a/b/d. A ".." at the root stays at the root.
    const struct {
        const char* path;
        std::optional<std::string> normalized;
    } cases[] = {
        {"/a/./b//c/../d/", "/a/b/d"},
        {"/../..", "/"},
        {"/", "/"},
        {"relative/path", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) EXPECT_EQ(normalize_absolute_path(test.path), test.normalized) << test.path;
    // The explicit length keeps the NUL inside the view; taken as a plain C string the path would
    // end at "/a" and be accepted.
    EXPECT_EQ(normalize_absolute_path(std::string_view("/a\0b", 4)), std::nullopt);
}

TEST(FsScope, GrantsCoverTheDirectoryAndEverythingBelowOnce) {
    FsScope scope;
    scope.allow_directory("/repo/.git");
    scope.allow_directory("/repo/.git");
    EXPECT_EQ(scope.grant_count(), 1u);
    EXPECT_TRUE(scope.allows("/repo/.git"));
    EXPECT_TRUE(scope.allows("/repo/.git/refs/heads/main"));
    // Both refused paths begin with the granted text. The first is a sibling whose name merely
    // continues it, so a match has to end at a path separator; the second really names
    // /repo/secret.
    EXPECT_FALSE(scope.allows("/repo/.gitignore"));
    EXPECT_FALSE(scope.allows("/repo/.git/../secret"));
}

TEST(FsScope, GlobWildcards) {
    // `*` and `?` stay within one path component, and `*` also matches a name with a leading dot.
    // `**` crosses separators, but the slash before it must be present, so "/a" alone does not
    // match.
    EXPECT_TRUE(glob_matches("/a/*/c", "/a/.b/c"));
    EXPECT_FALSE(glob_matches("/a/*/c", "/a/b/x/c"));
    EXPECT_TRUE(glob_matches("/a/**", "/a/b/x/c"));
    EXPECT_FALSE(glob_matches("/a/**", "/a"));
    EXPECT_TRUE(glob_matches("/a/?.txt", "/a/b.txt"));
    EXPECT_FALSE(glob_matches("/a/?.txt", "/a//.txt"));
}

// allow_dir widens the scope, and only when the main window asks.
TEST(FsScope, AllowDirWidensTheScopeForTheMainWindowOnly) {
    const std::string directory = std::filesystem::temp_directory_path() / "varnok-scope-test";
    std::filesystem::create_directories(directory);
    testing::ImmediateLoop loop;
    app::Application application(loop, "/home/u");
    app::Dispatcher dispatcher(application, app::build_command_table(), app::CommandTable());

    std::optional<Result<Json>> answer;
    // The answer is read as soon as dispatch returns, so the reply has to arrive during the
    // dispatch.
    auto call = [&](const char* window) {
        dispatcher.dispatch(app::Invocation{"allow_dir", {{"path", directory}}, window,
                                            app::ReplyChannel([&](Result<Json> reply) { answer = std::move(reply); })});
        return std::move(*answer);
    };
    auto refused = call("panel");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "only the main window may allow a directory");
    // The refusal must also leave the scope as it was, not just answer an error.
    EXPECT_FALSE(application.fs_scope().check("main", "plugin:fs|read_file", directory + "/file").ok());

    EXPECT_TRUE(call("main").ok());
    EXPECT_TRUE(application.fs_scope().check("main", "plugin:fs|read_file", directory + "/file").ok());
    // What the main window was granted does not let the panel write there.
    EXPECT_FALSE(application.fs_scope().check("panel", "plugin:fs|write_file", directory + "/file").ok());
}

}  // namespace
}  // namespace varnok::shell
