/*
 * Lays out small directory trees and checks which file a search along a PATH value picks. The
 * lookup goes from left to right and passes over whatever cannot be run and entries that are not
 * absolute. Finding a shell is checked with no PATH at all.
 */
#include "host/env/program_lookup.hpp"

#include "platform/environment.hpp"
#include "support/temp_dir.hpp"

#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

namespace varnok::env {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(ProgramLookup, FindsTheFirstExecutableFileAlongPath) {
    TempDir dir;
    write_file(dir / "a/tool", "#!/bin/sh\n", 0644);  // not executable: no match
    mkdir((dir / "b").c_str(), 0755);
    mkdir((dir / "b/tool").c_str(), 0755);           // a directory: no match
    write_file(dir / "c/tool", "#!/bin/sh\n", 0755);
    write_file(dir / "d/tool", "#!/bin/sh\n", 0755);
    symlink((dir / "c/tool").c_str(), (dir / "e-tool").c_str());

    // The "::" makes an empty entry, which must be passed over like a and b; c then wins over d
    // because it comes first.
    const std::string path = dir / "a" + "::" + dir / "b" + ":" + dir / "c" + ":" + dir / "d";
    EXPECT_EQ(path_entries("tool", path), dir / "c/tool");
    EXPECT_EQ(path_entries("missing", path), std::nullopt);
    EXPECT_EQ(path_entries("e-tool", dir.path()), dir / "e-tool");  // a link counts by its target

    platform::Environment environment({"PATH=" + path});
    EXPECT_EQ(which("tool", environment), dir / "c/tool");
    // Where path_entries gives nullopt, which hands the bare name back.
    EXPECT_EQ(which("missing", environment), "missing");
}

TEST(ProgramLookup, PassesOverRelativeEntries) {
    TempDir dir;
    write_file(dir / "work/node_modules/.bin/git", "#!/bin/sh\n", 0755);
    write_file(dir / "work/git", "#!/bin/sh\n", 0755);
    write_file(dir / "bin/git", "#!/bin/sh\n", 0755);
    const std::string before = std::filesystem::current_path();
    // From here both relative entries lead to a real executable git, so only the rule against
    // relative entries can make bin/git the answer.
    std::filesystem::current_path(dir / "work");
    const auto found = path_entries("git", "node_modules/.bin:.:" + dir / "bin");
    // Put back before the check and before dir goes away, so that the process does not stay inside
    // a removed directory.
    std::filesystem::current_path(before);
    EXPECT_EQ(found, dir / "bin/git");
}

TEST(ProgramLookup, FindsAShellEvenWithoutPath) {
    platform::Environment environment({});
    auto shell = find_sh(environment);
    ASSERT_TRUE(shell.ok());
    EXPECT_TRUE(*shell == "/bin/bash" || *shell == "/bin/sh") << *shell;
}

}  // namespace
}  // namespace varnok::env
