// A folder is shown by the program set up for folders, whatever stands at its path when that program
// is launched: in a card's work tree, the agent can swap the folder for a file of its own after our
// check, and a file would otherwise open in the program set up for its own type.
//
// Alone in its test program: a process reads the desktop's program tables once, from the
// directories its environment names when first asked.

#include "desktop/opener.hpp"
#include "support/temp_dir.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace varnok::shell::desktop {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

// A program that writes its name and what it was given into `log`.
std::string stand_in(const std::string& name, const std::string& types, const std::string& log) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nMimeType=" + types + "\nExec=/bin/sh -c 'echo " +
           name + " \"$1\" >> " + log + "' sh %u\n";
}

class ShowFolder : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"data", "data/applications", "config", "tree"}) mkdir((home_ / folder).c_str(), 0700);
        write_file(home_ / "data/applications/folders.desktop", stand_in("folders", "inode/directory;", log_));
        write_file(home_ / "data/applications/scripts.desktop",
                   stand_in("scripts", "application/x-shellscript;text/plain;", log_));
        write_file(home_ / "config/mimeapps.list",
                   "[Default Applications]\ninode/directory=folders.desktop\n"
                   "application/x-shellscript=scripts.desktop\ntext/plain=scripts.desktop\n");
        g_setenv("XDG_DATA_HOME", (home_ / "data").c_str(), TRUE);
        g_setenv("XDG_DATA_DIRS", (home_ / "data").c_str(), TRUE);
        g_setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), TRUE);
        g_setenv("XDG_CONFIG_DIRS", (home_ / "config").c_str(), TRUE);
    }

    // The line the launched stand-in wrote.
    std::string launched() {
        for (int waited_ms = 0; waited_ms < 10000; waited_ms += 20) {
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            const std::string written = read_file(log_);
            if (written.ends_with('\n')) return written.substr(0, written.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return "nothing launched";
    }

    TempDir home_;
    const std::string log_ = home_ / "launched.log";
};

TEST_F(ShowFolder, TheProgramForFoldersIsLaunchedWhateverStandsAtThePath) {
    struct Case {
        const char* what;
        const char* name;
        bool folder;
    };
    for (const Case& each : {Case{"a folder", "tree/sub", true}, Case{"a script swapped in for a folder", "tree/run.sh", false}}) {
        SCOPED_TRACE(each.what);
        const std::string path = home_ / each.name;
        if (each.folder) {
            mkdir(path.c_str(), 0700);
        } else {
            write_file(path, "#!/bin/sh\necho planted\n", 0755);
        }
        std::remove(log_.c_str());
        gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
        ASSERT_TRUE(show_folder(uri));
        EXPECT_EQ(launched(), "folders " + path);
        g_free(uri);
    }
}

}  // namespace
}  // namespace varnok::shell::desktop
