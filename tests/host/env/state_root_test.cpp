/*
 * Checks how the user's home and the state root are derived from environment variables, and which
 * directories get made on the way. Each test passes an Environment of its own, so the real HOME
 * plays no part. Failures come back as error text, which the tests compare word for word.
 */
#include "host/env/state_root.hpp"

#include "platform/environment.hpp"
#include "support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::env {
namespace {

using testing::TempDir;

TEST(StateRoot, UserHomePrefersANonEmptyUserProfile) {
    EXPECT_EQ(*user_home(platform::Environment({"USERPROFILE=/p", "HOME=/h"})), "/p");
    EXPECT_EQ(*user_home(platform::Environment({"USERPROFILE=", "HOME=/h"})), "/h");
    // An empty HOME still counts as set and gives an empty path; only a missing one is an error.
    EXPECT_EQ(*user_home(platform::Environment({"HOME="})), "");
    EXPECT_EQ(user_home(platform::Environment({})).error(), "HOME is not set");
}

TEST(StateRoot, AnEmptyOverrideMeansTheDefaultRoot) {
    platform::Environment environment({"VARNOK_HOME=", "HOME=/nonexistent-home"});
    EXPECT_EQ(*state_home(environment), "/nonexistent-home/.varnok");
    // Working out the default root must not create anything.
    EXPECT_FALSE(std::filesystem::exists("/nonexistent-home"));
}

TEST(StateRoot, TheOverrideIsCreatedAndMadeCanonical) {
    TempDir dir;
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    symlink(dir.path().c_str(), (dir / "link").c_str());
    // The value is relative to the directory entered above. The link leads back to dir, and deep,
    // which does not exist, is cancelled by the ".." after it, leaving dir/root.
    platform::Environment environment({"VARNOK_HOME=link/./deep/../root"});
    auto root = state_home(environment);
    ASSERT_TRUE(root.ok()) << root.error();
    // The temporary directory may itself lie behind a link, so the expected path is made canonical
    // too.
    EXPECT_EQ(*root, std::filesystem::canonical(dir.path()).native() + "/root");
    EXPECT_TRUE(std::filesystem::is_directory(*root));
}

TEST(StateRoot, AnOverrideThatCannotBeCreatedNamesTheValue) {
    TempDir dir;
    testing::write_file(dir / "file", "");
    // A regular file stands where a parent directory is needed, so creating root below it fails
    // with ENOTDIR, number 20 on Linux.
    platform::Environment environment({"VARNOK_HOME=" + dir / "file/root"});
    auto root = state_home(environment);
    ASSERT_FALSE(root.ok());
    EXPECT_EQ(root.error(), dir / "file/root" + ": Not a directory (os error 20)");
}

TEST(StateRoot, EventLogPathsCheckBothNamesAndCreateTheDirectory) {
    TempDir dir;
    platform::Environment environment({"VARNOK_HOME=" + dir.path()});
    auto log = events_log_path(environment, "ab12cd34", "assistant");
    ASSERT_TRUE(log.ok()) << log.error();
    EXPECT_EQ(*log, dir / "projects/ab12cd34/events/assistant.jsonl");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "projects/ab12cd34/events"));

    // The project and the log name are checked under separate labels, so the error tells which one
    // was refused.
    EXPECT_EQ(events_log_path(environment, "../x", "a").error(), "not a project id: ../x");
    EXPECT_EQ(events_log_path(environment, "p1", "a/b").error(), "not a log name: a/b");
    // Missing parents are made as well, and the path comes back as it was given.
    EXPECT_EQ(*created_directory(dir / "projects/p1/work"), dir / "projects/p1/work");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "projects/p1/work"));
}

}  // namespace
}  // namespace varnok::env
