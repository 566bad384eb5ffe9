// Opening without links, by both ways the kernel may offer: openat2() and,
// where a kernel answers it with ENOSYS, the O_NOFOLLOW walk.

#include "page_access/link_free_open.hpp"
#include "support/temp_dir.hpp"
#include "without_openat2.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <sstream>

namespace varnok::page_access {
namespace {

namespace fs = std::filesystem;

struct Case {
    std::string path;  // below the fixture
    int flags;
    std::string outcome;  // "opened" or the error text after the path
};

const std::vector<Case> cases = {
    {"/dir/file", O_RDONLY, "opened"},
    {"/dir", O_RDONLY | O_DIRECTORY, "opened"},
    {"/dir/new", O_WRONLY | O_CREAT, "opened"},
    {"/dir/link-to-file", O_RDONLY, "Too many levels of symbolic links (os error 40)"},
    {"/link-to-dir/file", O_RDONLY, "Too many levels of symbolic links (os error 40)"},
    {"/link-to-dir/new", O_WRONLY | O_CREAT, "Too many levels of symbolic links (os error 40)"},
    {"/dir/link-to-file", O_PATH, "Too many levels of symbolic links (os error 40)"},
    {"/link-to-dir", O_RDONLY | O_DIRECTORY, "Too many levels of symbolic links (os error 40)"},
    {"/dir/file/below", O_RDONLY, "Not a directory (os error 20)"},
    {"/missing/file", O_RDONLY, "No such file or directory (os error 2)"},
};

// One line per case: its outcome.
std::string run_cases(const std::string& fixture) {
    std::ostringstream outcomes;
    for (const auto& c : cases) {
        const std::string path = fixture + c.path;
        auto opened = open_link_free(path, c.flags, path, 0600);
        outcomes << (opened ? "opened" : opened.error().substr(path.size() + 2)) << "\n";
    }
    return outcomes.str();
}

std::string expected_outcomes() {
    std::string text;
    for (const auto& c : cases) text += c.outcome + "\n";
    return text;
}

void make_fixture(const fs::path& root) {
    fs::create_directory(root / "dir");
    testing::write_file(root / "dir" / "file", "x");
    fs::create_symlink(root / "dir" / "file", root / "dir" / "link-to-file");
    fs::create_directory_symlink(root / "dir", root / "link-to-dir");
}

TEST(LinkFreeOpen, RefusesEveryLinkOnTheWayWithOrWithoutOpenat2) {
    testing::TempDir with_openat2;
    make_fixture(with_openat2.path());
    EXPECT_EQ(run_cases(with_openat2.path()), expected_outcomes());

    testing::TempDir by_walking;
    make_fixture(by_walking.path());
    EXPECT_EQ(testing::run_without_openat2([&] { return run_cases(by_walking.path()); }), expected_outcomes());
    for (const auto* fixture : {&with_openat2, &by_walking}) EXPECT_TRUE(fs::exists(*fixture / "dir/new"));
}

}  // namespace
}  // namespace varnok::page_access
