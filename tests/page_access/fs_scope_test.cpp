#include "page_access/fs_scope.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::page_access {
namespace {

TEST(FsScope, NormalisesAbsolutePathsAndRefusesOthers) {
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
    EXPECT_EQ(normalize_absolute_path(std::string_view("/a\0b", 4)), std::nullopt);
}

TEST(FsScope, GrantsCoverTheDirectoryAndEverythingBelowOnce) {
    FsScope scope;
    scope.allow_directory("/repo/.git");
    scope.allow_directory("/repo/.git");
    EXPECT_EQ(scope.grant_count(), 1u);
    EXPECT_TRUE(scope.allows("/repo/.git"));
    EXPECT_TRUE(scope.allows("/repo/.git/refs/heads/main"));
    EXPECT_FALSE(scope.allows("/repo/.gitignore"));
    EXPECT_FALSE(scope.allows("/repo/.git/../secret"));
}

TEST(FsScope, GlobWildcards) {
    EXPECT_TRUE(glob_matches("/a/*/c", "/a/.b/c"));
    EXPECT_FALSE(glob_matches("/a/*/c", "/a/b/x/c"));
    EXPECT_TRUE(glob_matches("/a/**", "/a/b/x/c"));
    EXPECT_FALSE(glob_matches("/a/**", "/a"));
    EXPECT_TRUE(glob_matches("/a/?.txt", "/a/b.txt"));
    EXPECT_FALSE(glob_matches("/a/?.txt", "/a//.txt"));
}

}  // namespace
}  // namespace varnok::page_access
