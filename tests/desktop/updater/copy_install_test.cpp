/*
 * Checks how a downloaded update takes the place of the installed program, either as an unpacked
 * folder or as a single file. Copies lays out an old copy and a new release side by side, pack
 * turns the release into an archive, and install_unpacked_copy is given that archive and the path
 * of the running program. The tests then read the files back to see which copy is in place, and
 * leftovers shows whether any working files stayed beside it. Changes to the release must come
 * before pack, which archives it as it stands at that moment.
 */
#include "desktop/updater/copy_install.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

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
    // Both folders hold the same file names with different contents, so reading one file tells
    // whether the old or the new copy is installed.
    Copies() {
        fs::create_directories(copy);
        fs::create_directories(release);
        testing::write_file(copy + "/varnok", "#!/bin/sh\necho old\n", 0755);
        testing::write_file(copy + "/libvarnok-desktop.so", "old library");
        testing::write_file(release + "/varnok", "#!/bin/sh\necho new\n", 0755);
        testing::write_file(release + "/libvarnok-desktop.so", "new library");
    }
    void pack() const {
        // Packing "." from inside the release gives members names such as ./pipe, which is the
        // form the refusals below quote.
        ASSERT_EQ(std::system(("tar -czf '" + artefact + "' -C '" + release + "' .").c_str()), 0);
    }
    // The names in <dir> apart from the fixture's own.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename();
            // The three names the fixture may create are passed over, so whatever is left in the
            // list was put there by the installer.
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
    // The result is the path to start next. It equals the path passed in, because the new release
    // takes over the old folder's name.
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
             // The link's target is a real program inside the release, so the refusal comes from
             // varnok being a link and not from a dangling or outside target.
             fs::create_symlink("varnok-real", c.release + "/varnok");
             testing::write_file(c.release + "/varnok-real", "#!/bin/sh\n", 0755);
             c.pack();
         }, "the update holds no varnok program"},
        // Only files, folders and links that stay inside are installed.
        {"a FIFO", [](Copies& c) {
             ASSERT_EQ(mkfifo((c.release + "/pipe").c_str(), 0644), 0);
             c.pack();
         }, "the update holds ./pipe, a FIFO, which an update never installs"},
        {"a link out of the copy", [](Copies& c) {
             fs::create_directories(c.release + "/lib");
             // The target is resolved from the link's own folder: from ./lib the first .. reaches
             // the top of the update and the second leaves it.
             fs::create_symlink("../../etc/passwd", c.release + "/lib/passwd");
             c.pack();
         }, "the update holds ./lib/passwd, a link to ../../etc/passwd outside the update, which an update never installs"},
        {"an absolute link", [](Copies& c) {
             fs::create_symlink("/bin/sh", c.release + "/sh");
             c.pack();
         }, "the update holds ./sh, a link to /bin/sh outside the update, which an update never installs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new pair of folders per case keeps one bad archive from affecting the next.
        Copies copies;
        c.make_artefact(copies);
        auto next = install_unpacked_copy(copies.artefact, copies.copy + "/varnok");
        ASSERT_FALSE(next.ok());
        EXPECT_NE(next.error().find(c.error), std::string::npos) << next.error();
        // Both files are compared, since a half-finished swap could leave one old and one new.
        EXPECT_EQ(testing::read_file(copies.copy + "/varnok"), "#!/bin/sh\necho old\n");
        EXPECT_EQ(testing::read_file(copies.copy + "/libvarnok-desktop.so"), "old library");
        EXPECT_TRUE(copies.leftovers().empty());
    }
}

// The archive's modes are not the app's: no setuid, setgid or sticky bit and nothing writable by
// others reaches the copy, and a device node (made where the test may make one) is refused.
TEST(CopyInstall, InstalledMembersGetTheAppsOwnModes) {
    Copies copies;
    fs::create_directories(copies.release + "/share");
    testing::write_file(copies.release + "/helper", "#!/bin/sh\n", 0755);
    testing::write_file(copies.release + "/share/notes", "n\n", 0644);
    fs::create_symlink("libvarnok-desktop.so", copies.release + "/libvarnok-desktop.so.1");
    // The modes are set after the files are written and before packing, so that tar records them.
    // The expected results drop the special bit and the write bits of group and others: 04777
    // becomes 0755, 02666 becomes 0644 and 01777 becomes 0755.
    ASSERT_EQ(chmod((copies.release + "/helper").c_str(), 04777), 0);
    ASSERT_EQ(chmod((copies.release + "/share/notes").c_str(), 02666), 0);
    ASSERT_EQ(chmod((copies.release + "/share").c_str(), 01777), 0);
    copies.pack();
    auto next = install_unpacked_copy(copies.artefact, copies.copy + "/varnok");
    ASSERT_TRUE(next.ok()) << next.error();
    const auto mode = [&](const std::string& name) {
        // lstat reports on the entry itself, so a link put in place of a file would not pass with
        // its target's mode.
        struct stat status;
        EXPECT_EQ(lstat((copies.copy + "/" + name).c_str(), &status), 0) << name;
        // The mask keeps the setuid, setgid and sticky bits along with the permissions. With 0777
        // a surviving setuid bit would go unnoticed.
        return status.st_mode & 07777;
    };
    EXPECT_EQ(mode("helper"), 0755u);
    EXPECT_EQ(mode("varnok"), 0755u);
    EXPECT_EQ(mode("share/notes"), 0644u);
    EXPECT_EQ(mode("share"), 0755u);
    // A link that stays inside the copy is installed as a link with its target text unchanged, not
    // as a copy of the library.
    EXPECT_EQ(fs::read_symlink(copies.copy + "/libvarnok-desktop.so.1"), "libvarnok-desktop.so");

    Copies with_device;
    // Making a device node usually needs privileges. The skip comes last, so the mode checks above
    // have already run by then.
    if (mknod((with_device.release + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) GTEST_SKIP() << "no mknod here";
    with_device.pack();
    auto refused = install_unpacked_copy(with_device.artefact, with_device.copy + "/varnok");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "the update holds ./null, a device, which an update never installs");
    EXPECT_TRUE(with_device.leftovers().empty());
}

TEST(CopyInstall, ReplacesASingleFileCopyKeepingItsMode) {
    testing::TempDir dir;
    const std::string file = dir / "Varnok.AppImage";
    testing::write_file(file, "old image", 0755);
    // The download is private at 0600 while the installed file is 0755, so the check below can
    // tell which of the two modes was kept.
    testing::write_file(dir / "download", "new image", 0600);
    auto next = install_single_file(dir / "download", file);
    ASSERT_TRUE(next.ok()) << next.error();
    EXPECT_EQ(testing::read_file(file), "new image");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms(0755));
    // Two entries are the installed image and the download, so the replacement left no temporary
    // file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

}  // namespace
}  // namespace varnok::shell::desktop
