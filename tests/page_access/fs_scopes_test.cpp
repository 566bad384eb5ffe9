#include "page_access/fs_scopes.hpp"

#include "support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::page_access {
namespace {

namespace fs = std::filesystem;

// Each window's scope, command by command, on paths as written.
TEST(FsScopes, DecidesByWindowCommandAndPath) {
    FsScopes scopes(context::permission_table(), "/home/u");
    const struct {
        const char* window;
        const char* command;
        const char* path;
        bool allowed;
    } cases[] = {
        {"main", "plugin:fs|read_file", "/home/u/.varnok", true},
        {"main", "plugin:fs|read_file", "/home/u/.varnok/projects/p/board.json", true},
        {"main", "plugin:fs|read_dir", "/home/u/.varnok/projects/p/.git", true},  // dot names match wildcards
        {"main", "plugin:fs|read_text_file", "/home/u/.claude/projects/x/t.jsonl", true},
        {"main", "plugin:fs|read_text_file", "/home/u/.claude.json", true},  // its grant's own scope
        {"main", "plugin:fs|exists", "/home/u/.codex/config.toml", true},
        {"main", "plugin:fs|watch", "/home/u/.claude.json", true},
        {"main", "plugin:fs|watch", "/home/u/.codex/auth.json", false},
        {"main", "plugin:fs|read_file", "/home/u/.claude.json", false},  // not as bytes
        {"main", "plugin:fs|write_text_file", "/home/u/.claude.json", false},
        {"main", "plugin:fs|read_text_file", "/home/u/.codex/auth.json", false},
        {"main", "plugin:fs|read_file", "/home/u/.varnokx", false},
        {"main", "plugin:fs|read_file", "/home/u/.varnok/../.ssh/id_ed25519", false},
        {"main", "plugin:fs|read_file", "relative/.varnok", false},
        {"main", "plugin:fs|read_file", "/etc/passwd", false},
        {"panel", "plugin:fs|write_file", "/home/u/.varnok/projects/p1/work/c1/_scratch/a.png", true},
        {"panel", "plugin:fs|mkdir", "/home/u/.varnok/projects/p1/work/c1/_scratch", true},
        {"panel", "plugin:fs|exists", "/home/u/.varnok/projects/p1/board.json", false},
        {"panel", "plugin:fs|write_file", "/home/u/.varnok/settings/active.json", false},
        {"panel", "plugin:fs|write_file", "/home/u/.varnok/projects/p1/work/c1/_scratch/../../board.json", false},
        {"other", "plugin:fs|exists", "/home/u/.varnok", false},
    };
    for (const auto& test : cases) {
        auto decided = scopes.check(test.window, test.command, test.path);
        EXPECT_EQ(decided.ok(), test.allowed) << test.window << " " << test.command << " " << test.path;
        if (!test.allowed && !decided.ok()) {
            EXPECT_EQ(decided.error(), std::string("forbidden path: ") + test.path);
        }
    }
    std::string with_nul("/home/u/.varnok/a\0b", 19);
    EXPECT_FALSE(scopes.check("main", "plugin:fs|read_file", with_nul).ok());
}

// varnok_home widens the main window to the whole state root and the panel to its scratch folders.
TEST(FsScopes, StateRootWidensBothWindowsDifferently) {
    FsScopes scopes(context::permission_table(), "/home/u");
    EXPECT_FALSE(scopes.check("main", "plugin:fs|read_file", "/srv/state/active.json").ok());
    scopes.allow_state_root("/srv/state");
    EXPECT_TRUE(scopes.check("main", "plugin:fs|read_file", "/srv/state/active.json").ok());
    EXPECT_TRUE(scopes.check("panel", "plugin:fs|write_file", "/srv/state/projects/p/work/c/_scratch/x.png").ok());
    EXPECT_FALSE(scopes.check("panel", "plugin:fs|write_file", "/srv/state/active.json").ok());
}

// A link inside the scope that leads outside it is refused; removing the link itself is not.
TEST(FsScopes, FollowsSymbolicLinksToTheirTargets) {
    testing::TempDir home;
    const fs::path root = fs::path(home.path()) / ".varnok";
    const fs::path outside = fs::path(home.path()) / ".codex";
    fs::create_directories(root / "codex");
    fs::create_directories(outside);
    testing::write_file(outside / "auth.json", "{}", 0600);
    testing::write_file(root / "inside.json", "{}", 0600);
    fs::create_symlink(outside / "auth.json", root / "codex" / "auth.json");
    fs::create_directory_symlink(outside, root / "escape");
    fs::create_symlink(root / "inside.json", root / "alias.json");

    FsScopes scopes(context::permission_table(), home.path());
    auto read = [&](const fs::path& path) { return scopes.check("main", "plugin:fs|read_text_file", path.string()); };
    EXPECT_FALSE(read(root / "codex" / "auth.json").ok());
    EXPECT_FALSE(read(root / "escape" / "auth.json").ok());
    EXPECT_FALSE(read(root / "escape" / "new-file").ok());  // a file not yet there, through a linked folder
    EXPECT_TRUE(read(root / "alias.json").ok());
    EXPECT_TRUE(scopes.check("main", "plugin:fs|remove", (root / "codex" / "auth.json").string()).ok());
}

}  // namespace
}  // namespace varnok::page_access
