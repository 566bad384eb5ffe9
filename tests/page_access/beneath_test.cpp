// A worktree's files reached beneath it and never through a link, by both ways
// the kernel may offer (openat2() and the O_NOFOLLOW walk): plain reads and
// writes work; a link as the file or as a folder on the way, "..", and an
// absolute path fail, and nothing outside the worktree is read or written.

#include "page_access/beneath.hpp"
#include "page_access/link_free_open.hpp"
#include "support/temp_dir.hpp"
#include "without_openat2.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>

// A namespace of its own: the unity build puts the other tests of the target
// in the same file.
namespace varnok::page_access::beneath_test {
namespace {

namespace fs = std::filesystem;

constexpr const char* link_text = " is a link; only files of the worktree itself are opened";

// <fixture>/outside/secret, and the worktree <fixture>/work with its own
// files, links to them, links out of it, and a FIFO.
void make_fixture(const fs::path& root) {
    fs::create_directories(root / "outside");
    testing::write_file(root / "outside" / "secret", "secret");
    fs::create_directories(root / "work" / "dir");
    testing::write_file(root / "work" / "notes.md", "notes");
    testing::write_file(root / "work" / "dir" / "file", "file");
    testing::write_file(root / "work" / "script", "#!/bin/sh\n", 0755);
    fs::create_symlink(root / "work" / "notes.md", root / "work" / "link-in");
    fs::create_symlink("notes.md", root / "work" / "relative-link-in");
    fs::create_symlink(root / "outside" / "secret", root / "work" / "link-out");
    fs::create_directory_symlink(root / "work" / "dir", root / "work" / "dir-link-in");
    fs::create_directory_symlink(root / "outside", root / "work" / "dir-link-out");
    fs::create_directory_symlink(root / "outside", root / "work" / "dir" / "deep-link-out");
    ASSERT_EQ(mkfifo((root / "work" / "fifo").c_str(), 0600), 0);
}

struct Case {
    const char* what;
    std::function<std::string(int folder, const std::string& root)> run;
    std::string outcome;
};

std::string read_of(int folder, std::string_view path) {
    auto read = read_beneath(folder, path);
    return read ? "read " + *read : read.error();
}

std::string write_of(int folder, std::string_view path, std::string_view content) {
    auto written = replace_beneath(folder, path, content);
    return written ? "written" : written.error();
}

std::string stat_of(int folder, std::string_view path) {
    auto found = stat_beneath(folder, path);
    if (!found) return found.error();
    return S_ISDIR(found->st_mode) ? "directory" : S_ISREG(found->st_mode) ? "file " + std::to_string(found->st_size) : "other";
}

std::string link(const std::string& name) { return name + link_text; }

const std::vector<Case> cases = {
    // Plain files.
    {"read a file", [](int f, auto&) { return read_of(f, "notes.md"); }, "read notes"},
    {"read in a folder", [](int f, auto&) { return read_of(f, "dir/file"); }, "read file"},
    {"read by an untidy path", [](int f, auto&) { return read_of(f, "./dir//file"); }, "read file"},
    {"write a file", [](int f, auto&) { return write_of(f, "notes.md", "new notes") + " " + read_of(f, "notes.md"); },
     "written read new notes"},
    {"write a new file", [](int f, auto&) { return write_of(f, "dir/new", "n") + " " + read_of(f, "dir/new"); },
     "written read n"},
    {"write keeps the mode",
     [](int f, auto& root) {
         const std::string written = write_of(f, "script", "#!/bin/sh\ntrue\n");
         return written + " " + std::to_string(fs::status(root + "/work/script").permissions() == fs::perms(0755));
     },
     "written 1"},
    {"stat a file", [](int f, auto&) { return stat_of(f, "dir/file"); }, "file 4"},
    {"stat the worktree", [](int f, auto&) { return stat_of(f, ""); }, "directory"},
    // The file is a link, inside or outside.
    {"read a link inside", [](int f, auto&) { return read_of(f, "link-in"); }, link("link-in")},
    {"read a relative link inside", [](int f, auto&) { return read_of(f, "relative-link-in"); },
     link("relative-link-in")},
    {"read a link outside", [](int f, auto&) { return read_of(f, "link-out"); }, link("link-out")},
    {"write a link inside", [](int f, auto&) { return write_of(f, "link-in", "x"); }, link("link-in")},
    {"write a link outside", [](int f, auto&) { return write_of(f, "link-out", "x"); }, link("link-out")},
    {"stat a link outside", [](int f, auto&) { return stat_of(f, "link-out"); }, link("link-out")},
    {"stat a folder link", [](int f, auto&) { return stat_of(f, "dir-link-out"); }, link("dir-link-out")},
    // A folder on the way is a link.
    {"read through a folder link inside", [](int f, auto&) { return read_of(f, "dir-link-in/file"); },
     link("dir-link-in")},
    {"read through a folder link outside", [](int f, auto&) { return read_of(f, "dir-link-out/secret"); },
     link("dir-link-out")},
    {"read through a deeper folder link", [](int f, auto&) { return read_of(f, "dir/deep-link-out/secret"); },
     link("dir/deep-link-out")},
    {"write through a folder link outside", [](int f, auto&) { return write_of(f, "dir-link-out/secret", "x"); },
     link("dir-link-out")},
    {"create through a folder link outside", [](int f, auto&) { return write_of(f, "dir/deep-link-out/new", "x"); },
     link("dir/deep-link-out")},
    {"list a folder link", [](int f, auto&) {
         auto listed = list_beneath(f, "dir-link-out");
         return listed ? std::string("listed") : listed.error();
     },
     link("dir-link-out")},
    // ".." and absolute paths.
    {"read up and out", [](int f, auto&) { return read_of(f, "../outside/secret"); },
     "../outside/secret is not a path inside the worktree"},
    {"read up and back in", [](int f, auto&) { return read_of(f, "dir/../notes.md"); },
     "dir/../notes.md is not a path inside the worktree"},
    {"write up and out", [](int f, auto&) { return write_of(f, "../outside/secret", "x"); },
     "../outside/secret is not a path inside the worktree"},
    {"read an absolute path", [](int f, auto& root) { return read_of(f, root + "/outside/secret"); },
     "<root>/outside/secret is not a path inside the worktree"},
    {"an absolute path given as relative", [](int f, auto& root) { return read_of(f, root.substr(1) + "/outside/secret"); },
     "<root-relative>/outside/secret: No such file or directory (os error 2)"},
    {"write an absolute path", [](int f, auto& root) { return write_of(f, root + "/outside/secret", "x"); },
     "<root>/outside/secret is not a path inside the worktree"},
    // What is not a file.
    {"read a folder", [](int f, auto&) { return read_of(f, "dir"); }, "dir: Is a directory (os error 21)"},
    {"read a FIFO", [](int f, auto&) { return read_of(f, "fifo"); }, "fifo is not a file"},
    {"write over a folder", [](int f, auto&) { return write_of(f, "dir", "x"); }, "dir: Is a directory (os error 21)"},
    {"write over the worktree", [](int f, auto&) { return write_of(f, ".", "x"); }, ".: Is a directory (os error 21)"},
    {"read what is missing", [](int f, auto&) { return read_of(f, "missing"); },
     "missing: No such file or directory (os error 2)"},
    // The file swapped for a link between two calls.
    {"a file, then a link in its place",
     [](int f, auto& root) {
         const std::string before = read_of(f, "dir/file");
         fs::remove(root + "/work/dir/file");
         fs::create_symlink(root + "/outside/secret", root + "/work/dir/file");
         return before + " | " + read_of(f, "dir/file") + " | " + write_of(f, "dir/file", "x");
     },
     "read file | " + link("dir/file") + " | " + link("dir/file")},
    // A listing says what each entry is, without following it.
    {"list the worktree's folder",
     [](int f, auto&) {
         auto listed = list_beneath(f, "dir");
         if (!listed) return listed.error();
         std::vector<std::string> names;
         for (const auto& entry : *listed) {
             names.push_back(entry.name + (entry.is_link ? "@" : entry.is_directory ? "/" : entry.is_file ? "" : "?"));
         }
         std::sort(names.begin(), names.end());
         std::string text;
         for (const auto& name : names) text += name + " ";
         return text;
     },
     "deep-link-out@ file@ new "},
};

// One line per case; the fixture's root written as <root>, and without its
// leading slash as <root-relative>.
std::string run_cases(const std::string& root) {
    std::ostringstream outcomes;
    auto folder = open_link_free(root + "/work", O_PATH | O_DIRECTORY, "work");
    if (!folder) return folder.error();
    for (const auto& c : cases) {
        std::string outcome = c.run(folder->get(), root);
        for (const auto& [from, to] : {std::pair{root, "<root>"}, std::pair{root.substr(1), "<root-relative>"}}) {
            for (size_t at; (at = outcome.find(from)) != std::string::npos;) outcome.replace(at, from.size(), to);
        }
        outcomes << c.what << ": " << outcome << "\n";
    }
    return outcomes.str();
}

std::string expected_outcomes() {
    std::string text;
    for (const auto& c : cases) text += std::string(c.what) + ": " + c.outcome + "\n";
    return text;
}

// Nothing outside the worktree changed, nothing appeared there.
void expect_outside_untouched(const fs::path& root) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root / "outside")) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"secret"});
    EXPECT_EQ(testing::read_file(root / "outside" / "secret"), "secret");
}

TEST(Beneath, ReadsAndWritesOnlyTheWorktreesOwnFilesWithOrWithoutOpenat2) {
    testing::TempDir with_openat2;
    make_fixture(with_openat2.path());
    EXPECT_EQ(run_cases(with_openat2.path()), expected_outcomes());
    expect_outside_untouched(with_openat2.path());

    testing::TempDir by_walking;
    make_fixture(by_walking.path());
    EXPECT_EQ(testing::run_without_openat2([&] { return run_cases(by_walking.path()); }), expected_outcomes());
    expect_outside_untouched(by_walking.path());
}

TEST(Beneath, PathsBelowAreNormalisedOrRefused) {
    struct PathCase {
        std::string path;
        std::string answer;
    };
    const std::vector<PathCase> paths = {
        {"a", "a"},
        {"a/./b//c/", "a/b/c"},
        {"", "."},
        {".", "."},
        {"..", ".. is not a path inside the worktree"},
        {"a/..", "a/.. is not a path inside the worktree"},
        {"/a", "/a is not a path inside the worktree"},
        {std::string("a\0b", 3), std::string("a\0b", 3) + " is not a path inside the worktree"},
        {"...", "..."},
    };
    for (const auto& c : paths) {
        auto below = path_below(c.path);
        EXPECT_EQ(below ? *below : below.error(), c.answer) << c.path;
    }
}

}  // namespace
}  // namespace varnok::page_access::beneath_test
