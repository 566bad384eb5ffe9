// A card's worktree gets the trust its repository has in Claude Code's settings, and nothing more.

#include "host/agents/claude_trust.hpp"

#include "base/json.hpp"
#include "support/temp_dir.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>

namespace varnok::host {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;

TEST(ClaudeTrust, TheWorktreeSharesTheRepositorysAnswerOnly) {
    struct Case {
        std::string name;
        std::string projects;  // the "projects" member's text, with REPO and WORKTREE for the paths
        bool worktree_trusted;
    };
    const std::vector<Case> cases = {
        {"a trusted repository", R"({"REPO":{"hasTrustDialogAccepted":true}})", true},
        {"an untrusted repository", R"({"REPO":{"hasTrustDialogAccepted":false}})", false},
        {"a repository never seen", R"({})", false},
        {"a worktree already known, untrusted",
         R"({"REPO":{"hasTrustDialogAccepted":true},"WORKTREE":{"allowedTools":["x"]}})", true},
    };
    for (const auto& c : cases) {
        TempDir dir;
        const std::string repo = dir / "repo", worktree = dir / "worktree";
        std::filesystem::create_directories(repo);
        std::filesystem::create_directories(worktree);
        std::string projects = c.projects;
        for (auto [from, to] : {std::pair<std::string, std::string>{"REPO", repo}, {"WORKTREE", worktree}}) {
            for (size_t at; (at = projects.find(from)) != std::string::npos;) projects.replace(at, from.size(), to);
        }
        write_file(dir / ".claude.json", R"({"numStartups":3,"projects":)" + projects + R"(,"userID":"u"})", 0600);

        auto shared = share_claude_trust(dir.path(), repo, worktree);
        ASSERT_TRUE(shared.ok()) << c.name << ": " << shared.error();
        const Json after = Json::parse(read_file(dir / ".claude.json"));
        const Json& entry = after["projects"].contains(worktree) ? after["projects"][worktree] : Json();
        EXPECT_EQ(entry.is_object() && entry.value("hasTrustDialogAccepted", false), c.worktree_trusted) << c.name;
        // Everything else is kept, in its order.
        EXPECT_EQ(after.begin().key(), "numStartups") << c.name;
        EXPECT_EQ(after["userID"], "u") << c.name;
        if (c.name == "a worktree already known, untrusted") EXPECT_EQ(entry["allowedTools"], Json::array({"x"}));
        struct stat status {};
        ASSERT_EQ(stat((dir / ".claude.json").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << c.name;
    }
}

TEST(ClaudeTrust, NoSettingsFileIsLeftAlone) {
    TempDir dir;
    EXPECT_TRUE(share_claude_trust(dir.path(), dir / "repo", dir / "worktree").ok());
    EXPECT_FALSE(std::filesystem::exists(dir / ".claude.json"));
}

TEST(ClaudeTrust, ALinkedSettingsFileIsWrittenWhereItLeads) {
    TempDir dir;
    std::filesystem::create_directories(dir / "dotfiles");
    write_file(dir / "dotfiles/claude.json", R"({"projects":{")" + dir / "repo" + R"(":{"hasTrustDialogAccepted":true}}})");
    std::filesystem::create_directories(dir / "home");
    ASSERT_EQ(symlink((dir / "dotfiles/claude.json").c_str(), (dir / "home/.claude.json").c_str()), 0);
    std::filesystem::create_directories(dir / "repo");
    std::filesystem::create_directories(dir / "worktree");

    ASSERT_TRUE(share_claude_trust(dir / "home", dir / "repo", dir / "worktree").ok());
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "home/.claude.json"));
    const Json after = Json::parse(read_file(dir / "dotfiles/claude.json"));
    EXPECT_EQ(after["projects"][dir / "worktree"]["hasTrustDialogAccepted"], true);
}

}  // namespace
}  // namespace varnok::host
