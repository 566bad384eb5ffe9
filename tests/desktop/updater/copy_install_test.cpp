#include "desktop/updater/copy_install.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace varnok::shell::desktop {
namespace {

namespace fs = std::filesystem;

// A running copy in <dir>/Varnok and a release to pack from <dir>/release.
struct Copies {
    testing::TempDir dir;
    std::string copy = dir / "Varnok";
    std::string release = dir / "release";
    std::string artefact = dir / "artefact";
    Copies() {
        fs::create_directories(copy);
        fs::create_directories(release);
        testing::write_file(copy + "/varnok", "#!/bin/sh\necho old\n", 0755);
        testing::write_file(copy + "/libvarnok-desktop.so", "old library");
        testing::write_file(release + "/varnok", "#!/bin/sh\necho new\n", 0755);
        testing::write_file(release + "/libvarnok-desktop.so", "new library");
    }
    void pack() const {
        ASSERT_EQ(std::system(("tar -czf '" + artefact + "' -C '" + release + "' .").c_str()), 0);
    }
    // The names in <dir> apart from the fixture's own.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            if (name != "Varnok" && name != "release" && name != "artefact") names.push_back(name);
        }
        return names;
    }
};

TEST(CopyInstall, SwapsTheUnpackedReleaseInForTheRunningCopy) {
    Copies copies;
    copies.pack();
    auto next = install_unpacked_copy(copies.artefact, copies.copy + "/varnok");
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(*next, copies.copy + "/varnok");
    EXPECT_EQ(testing::read_file(copies.copy + "/varnok"), "#!/bin/sh\necho new\n");
    EXPECT_EQ(testing::read_file(copies.copy + "/libvarnok-desktop.so"), "new library");
    EXPECT_TRUE(copies.leftovers().empty());
}

TEST(CopyInstall, AFailedStepLeavesTheRunningCopyWholeAndNothingBesideIt) {
    const struct Case {
        const char* name;
        std::function<void(Copies&)> make_artefact;
        const char* error;
    } cases[] = {
        {"not an archive", [](Copies& c) { testing::write_file(c.artefact, "not gzip"); }, "could not unpack the update"},
        {"no program in it", [](Copies& c) {
             fs::remove(c.release + "/varnok");
             c.pack();
         }, "the update holds no varnok program"},
        {"the program is a link", [](Copies& c) {
             fs::remove(c.release + "/varnok");
             fs::create_symlink("/bin/sh", c.release + "/varnok");
             c.pack();
         }, "the update holds no varnok program"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Copies copies;
        c.make_artefact(copies);
        auto next = install_unpacked_copy(copies.artefact, copies.copy + "/varnok");
        ASSERT_FALSE(next.ok());
        EXPECT_NE(next.error().find(c.error), std::string::npos) << next.error();
        EXPECT_EQ(testing::read_file(copies.copy + "/varnok"), "#!/bin/sh\necho old\n");
        EXPECT_EQ(testing::read_file(copies.copy + "/libvarnok-desktop.so"), "old library");
        EXPECT_TRUE(copies.leftovers().empty());
    }
}

TEST(CopyInstall, ReplacesASingleFileCopyKeepingItsMode) {
    testing::TempDir dir;
    const std::string file = dir / "Varnok.AppImage";
    testing::write_file(file, "old image", 0755);
    testing::write_file(dir / "download", "new image", 0600);
    auto next = install_single_file(dir / "download", file);
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(testing::read_file(file), "new image");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0755));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace varnok::shell::desktop
