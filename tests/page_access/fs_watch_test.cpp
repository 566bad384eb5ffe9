#include "page_access/fs_watch.hpp"

#include "support/temp_dir.hpp"

#include <condition_variable>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>

namespace varnok::page_access {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Collects the batches a watch reports.
struct Batches {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::vector<std::string>> batches;

    FsWatch::OnChange sink() {
        return [this](std::vector<std::string> paths) {
            std::lock_guard guard(lock);
            batches.push_back(std::move(paths));
            arrived.notify_all();
        };
    }
    bool wait_for(size_t count, std::chrono::milliseconds timeout = 3s) {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, timeout, [&] { return batches.size() >= count; });
    }
    size_t count() {
        std::lock_guard guard(lock);
        return batches.size();
    }
};

TEST(FsWatch, ReportsTheChangesOfOneDelayTogether) {
    testing::TempDir folder;
    Batches seen;
    auto watch = FsWatch::start({folder.path()}, false, 100ms, seen.sink());
    ASSERT_TRUE(watch.ok()) << watch.error();
    for (const char* name : {"a.jsonl", "b.jsonl", "a.jsonl"}) testing::write_file(folder.path() + "/" + name, "x\n");
    ASSERT_TRUE(seen.wait_for(1));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(seen.count(), 1u);
    EXPECT_EQ(seen.batches[0], (std::vector<std::string>{folder.path() + "/a.jsonl", folder.path() + "/b.jsonl"}));
}

// A watched file is seen through its folder: replaced by a rename, changed again, its siblings ignored.
TEST(FsWatch, AWatchedFileSurvivesBeingReplaced) {
    testing::TempDir folder;
    const std::string log = folder.path() + "/card.jsonl";
    testing::write_file(log, "1\n");
    Batches seen;
    auto watch = FsWatch::start({log}, false, 20ms, seen.sink());
    ASSERT_TRUE(watch.ok()) << watch.error();
    testing::write_file(folder.path() + "/other.jsonl", "x\n");
    testing::write_file(folder.path() + "/card.jsonl.tmp", "2\n");
    fs::rename(folder.path() + "/card.jsonl.tmp", log);
    ASSERT_TRUE(seen.wait_for(1));
    testing::write_file(log, "3\n");
    ASSERT_TRUE(seen.wait_for(2));
    for (const auto& batch : seen.batches) EXPECT_EQ(batch, std::vector<std::string>{log});
}

TEST(FsWatch, RecursiveWatchesSeeNewFoldersAndStopWhenClosed) {
    testing::TempDir folder;
    fs::create_directories(folder.path() + "/refs/heads");
    Batches seen;
    auto watch = FsWatch::start({folder.path()}, true, 20ms, seen.sink());
    ASSERT_TRUE(watch.ok()) << watch.error();
    testing::write_file(folder.path() + "/refs/heads/main", "abc\n");
    ASSERT_TRUE(seen.wait_for(1));
    // A folder that comes in already holding a file (made elsewhere and moved in, or written before
    // the watch could add the new folder): the file is seen all the same.
    testing::TempDir elsewhere;
    fs::create_directories(elsewhere.path() + "/tags/nested");
    testing::write_file(elsewhere.path() + "/tags/nested/v1", "def\n");
    fs::rename(elsewhere.path() + "/tags", folder.path() + "/refs/tags");
    const std::string v1 = folder.path() + "/refs/tags/nested/v1";
    const auto holds_v1 = [&] {
        std::lock_guard guard(seen.lock);
        for (const auto& batch : seen.batches) {
            if (std::find(batch.begin(), batch.end(), v1) != batch.end()) return true;
        }
        return false;
    };
    for (int tries = 0; tries < 30 && !holds_v1(); ++tries) std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(holds_v1());
    // The folder's own watch follows what comes later.
    const size_t seen_before = seen.count();
    testing::write_file(v1, "ghi\n");
    ASSERT_TRUE(seen.wait_for(seen_before + 1));

    watch->reset();
    const size_t before = seen.count();
    testing::write_file(folder.path() + "/refs/heads/main", "changed\n");
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(seen.count(), before);
}

TEST(FsWatch, AMissingPathFailsWithTheSystemsError) {
    auto watch = FsWatch::start({"/no/such/folder/file"}, false, 20ms, [](auto) {});
    ASSERT_FALSE(watch.ok());
    EXPECT_EQ(watch.error(), "/no/such/folder/file: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace varnok::page_access
