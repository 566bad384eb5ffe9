// Files that several writers replace whole: versions, the folder's lock, the
// temporary files of dead writers, and a disk that refuses the write.

#include "page_access/shared_file.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

namespace varnok::page_access {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SharedFile, ReplacesOnlyTheVersionLastRead) {
    testing::TempDir dir;
    const std::string file = dir / "board.json";
    auto missing = read_versioned(file, file);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(missing->content.has_value());
    EXPECT_EQ(missing->version, "");

    auto created = replace_whole(file, file, "one\n", missing->version);
    ASSERT_TRUE(created) << created.error();
    EXPECT_TRUE(created->replaced);
    auto read = read_versioned(file, file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->content, "one\n");
    EXPECT_EQ(read->version, created->version);

    // Another writer replaced it since: the stale version writes nothing and learns the new one.
    testing::write_file(file, "two\n");
    auto stale = replace_whole(file, file, "mine\n", read->version);
    ASSERT_TRUE(stale) << stale.error();
    EXPECT_FALSE(stale->replaced);
    EXPECT_EQ(testing::read_file(file), "two\n");
    EXPECT_EQ(stale->version, read_versioned(file, file)->version);
    EXPECT_NE(stale->version, read->version);

    auto again = replace_whole(file, file, "mine\n", stale->version);
    ASSERT_TRUE(again) << again.error();
    EXPECT_TRUE(again->replaced);
    EXPECT_EQ(testing::read_file(file), "mine\n");

    // Without a version the content goes over whatever is there; a file that must be missing is not.
    EXPECT_TRUE(replace_whole(file, file, "forced\n", std::nullopt)->replaced);
    EXPECT_FALSE(replace_whole(file, file, "new\n", std::string())->replaced);
    EXPECT_EQ(testing::read_file(file), "forced\n");
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"board.json"});
}

// Only a temporary file of this name's writers is theirs to remove.
TEST(SharedFile, RemovesTheTemporaryFilesDeadWritersLeft) {
    testing::TempDir dir;
    const std::string file = dir / "board.json";
    testing::write_file(file, "old\n");
    for (const char* name : {"board.json.1a2b3c4d.tmp", "board.json.0000ffff.tmp", "board.json.bak",
                             "board.json.zzzzzzzz.tmp", "project.json.1a2b3c4d.tmp", "board.json.1a2b3c4.tmp"}) {
        testing::write_file(dir / name, "part");
    }
    auto read = read_versioned(file, file);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(read->content, "old\n");
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"board.json", "board.json.1a2b3c4.tmp", "board.json.bak",
                                                               "board.json.zzzzzzzz.tmp", "project.json.1a2b3c4d.tmp"}));
}

TEST(SharedFile, WaitsForTheFolderLockAndGivesUpInTime) {
    testing::TempDir dir;
    const std::string file = dir / "board.json";
    testing::write_file(file, "old\n");
    const int holder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(flock(holder, LOCK_EX), 0);
    auto refused = replace_whole(file, file, "new\n", std::nullopt, 50ms);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), file + ": another writer kept its folder locked");
    EXPECT_EQ(testing::read_file(file), "old\n");
    EXPECT_FALSE(read_versioned(file, file, 50ms));
    close(holder);
    EXPECT_TRUE(replace_whole(file, file, "new\n", std::nullopt, 50ms));
}

// A full disk and a read-only one, each a small file system of its own (mounting needs root, as CI has).
TEST(SharedFile, AFailedReplacementLeavesTheOldFileWholeAndNoTemporaryFile) {
    testing::TempDir dir;
    const std::string mount_point = dir / "disk";
    fs::create_directory(mount_point);
    if (mount("tmpfs", mount_point.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs here";
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{mount_point};
    const std::string file = mount_point + "/board.json";
    testing::write_file(file, "old\n");

    auto full = replace_whole(file, file, std::string(256 * 1024, 'x'), std::nullopt);
    ASSERT_FALSE(full);
    EXPECT_EQ(full.error(), file + ": No space left on device (os error 28)");
    EXPECT_EQ(testing::read_file(file), "old\n");
    EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"board.json"});

    ASSERT_EQ(mount(nullptr, mount_point.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    auto read_only = replace_whole(file, file, "new\n", std::nullopt);
    ASSERT_FALSE(read_only);
    EXPECT_EQ(read_only.error(), file + ": Read-only file system (os error 30)");
    EXPECT_EQ(testing::read_file(file), "old\n");
    EXPECT_EQ(names_in(mount_point), std::vector<std::string>{"board.json"});
    // Reading still works on a folder it cannot write.
    EXPECT_EQ(read_versioned(file, file)->content, "old\n");
}

}  // namespace
}  // namespace varnok::page_access
