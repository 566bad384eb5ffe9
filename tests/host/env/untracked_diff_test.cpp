// The untracked files of a card's worktree as the review reads them: what git shows of each, and
// nothing of what the agent puts in a listed file's way.

#include "host/env/untracked_diff.hpp"

#include "card_worktree.hpp"
#include "host/env/state_layout.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::env {
namespace {

class UntrackedFiles : public CardWorktree {
protected:
    std::vector<std::string> listed() {
        auto files = untracked_files(root, worktree);
        EXPECT_TRUE(files.ok()) << files.error();
        return files ? *files : std::vector<std::string>();
    }
    // What our git's `diff --no-index -- /dev/null <path>` in the worktree prints, file by file.
    std::string shown_one_by_one(const std::vector<std::string>& paths) {
        std::string text;
        for (const auto& path : paths) {
            auto shown = ours({"diff", "--no-index", "--", "/dev/null", path});
            EXPECT_TRUE(shown.ok()) << shown.error();
            if (shown) text += shown->stdout_text;
        }
        return text;
    }
};

TEST_F(UntrackedFiles, EachReadsAsGitShowsItInTheWorktree) {
    seal();
    // The worktree's own attributes still say how a file is shown.
    agent_commits(".gitattributes", "*.dat -diff\n", "attributes");
    write_file(worktree + "/data/told.dat", "text git is told not to diff\n");
    write_file(worktree + "/data/.gitattributes", "*.txt -diff\n");
    write_file(worktree + "/data/note.txt", "note\n");
    write_file(worktree + "/run.sh", "#!/bin/sh\n", 0755);
    write_file(worktree + "/deep/er/plain.txt", "plain\n");
    std::filesystem::create_symlink("../anywhere", worktree + "/link");

    const auto paths = listed();
    auto diff = untracked_diff(root, worktree, paths);
    ASSERT_TRUE(diff.ok()) << diff.error();
    EXPECT_EQ(diff->text, shown_one_by_one(paths));
    for (const char* shown : {"Binary files /dev/null and b/data/told.dat differ",
                              "Binary files /dev/null and b/data/note.txt differ", "new file mode 100755",
                              "new file mode 120000", "+../anywhere", "+plain"}) {
        EXPECT_NE(diff->text.find(shown), std::string::npos) << shown;
    }
    EXPECT_TRUE(diff->not_readable.empty());
}

// The agent swaps a listed file's folder for a link to a folder outside the worktree once git has
// listed it: neither the files there nor their sizes or lines are read, and the review says so.
TEST_F(UntrackedFiles, AListedFileWhoseFolderBecameALinkIsNotRead) {
    seal();
    std::string many_lines;
    for (int line = 0; line < 5'001; ++line) many_lines += "the person's line\n";
    write_file(dir / "outside/secret.txt", "the person's secret\n");
    write_file(dir / "outside/large.bin", std::string(2 << 20, '#'));
    write_file(dir / "outside/long.txt", many_lines);
    for (const char* name : {"secret.txt", "large.bin", "long.txt"}) write_file(worktree + "/d/" + name, "harmless\n");
    write_file(worktree + "/kept.txt", "kept\n");
    const auto paths = listed();
    ASSERT_EQ(paths, (Strings{"d/large.bin", "d/long.txt", "d/secret.txt", "kept.txt"}));
    std::filesystem::remove_all(worktree + "/d");
    std::filesystem::create_directory_symlink(dir / "outside", worktree + "/d");

    EXPECT_EQ(regular_file_size(worktree, "d/large.bin"), std::nullopt);
    const auto sized = split_by_limits(worktree, paths, review_file_limits);
    EXPECT_TRUE(sized.too_large.empty()) << sized.too_large.front().path;
    auto diff = untracked_diff(root, worktree, sized.within);
    ASSERT_TRUE(diff.ok()) << diff.error();
    EXPECT_EQ(diff->text.find("the person's"), std::string::npos) << diff->text;
    EXPECT_EQ(diff->text.find("###"), std::string::npos);
    EXPECT_EQ(diff->text, shown_one_by_one({"kept.txt"}));
    EXPECT_EQ(diff->not_readable, (Strings{"d/large.bin", "d/long.txt", "d/secret.txt"}));
}

// The agent can write the temporary folders: a list of paths or an index there could be swapped
// for its own between our writing and git's reading.
TEST_F(UntrackedFiles, TheThrowAwayFilesAreMadeWhereTheAgentCannotWrite) {
    seal();
    write_file(worktree + "/new.md", "new\n");
    const std::string temporary = dir / "tmp";
    std::filesystem::create_directories(temporary);
    auto& environment = platform::Environment::process();
    const auto temporary_before = environment.get("TMPDIR");
    environment.set("TMPDIR", temporary);
    const platform::UniqueFd made_there(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_GE(inotify_add_watch(made_there.get(), temporary.c_str(), IN_CREATE), 0);

    auto diff = untracked_diff(root, worktree, {"new.md"});
    environment.set("TMPDIR", temporary_before.value_or(""));
    ASSERT_TRUE(diff.ok()) << diff.error();
    EXPECT_NE(diff->text.find("+new\n"), std::string::npos) << diff->text;
    char event[sizeof(inotify_event) + 256];
    EXPECT_LT(read(made_there.get(), event, sizeof event), 0) << "something was made in " << temporary;
    EXPECT_TRUE(std::filesystem::is_empty(throwaway_directory(root))) << "what the diff made there is removed";
}

}  // namespace
}  // namespace varnok::env
