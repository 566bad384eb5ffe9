// Our git in a card's worktree: the card commits into a repository of its own, we see it only
// through the person's repository, and nothing the agent writes is run, believed or landed.

#include "host/env/card_git.hpp"

#include "card_worktree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace varnok::env {
namespace {

// The agent's hand, timed by our git instead of by a race: whenever a git opens `fifo` to read it,
// and so waits there for a writer, `from` is first renamed `to` (once), then git reads on to the end.
class RenamesWhenRead {
public:
    RenamesWhenRead(std::string fifo, std::string from, std::string to)
        : thread_([this, fifo, from, to] { serve(fifo, from, to); }) {}
    ~RenamesWhenRead() {
        stopped_ = true;
        thread_.join();
    }

private:
    void serve(const std::string& fifo, const std::string& from, const std::string& to) {
        bool renamed = false;
        while (!stopped_) {
            // Opens only while a reader has the FIFO open.
            const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0 && !renamed) {
                std::error_code ignored;
                std::filesystem::rename(from, to, ignored);
                renamed = true;
            }
            if (writer >= 0) close(writer);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::atomic<bool> stopped_ = false;
    std::thread thread_;
};

TEST_F(CardWorktree, TheAgentCommitsIntoItsOwnRepositoryAndWeBringTheCommitOverChecked) {
    seal();
    EXPECT_TRUE(std::filesystem::is_directory(worktree + "/.git"));
    EXPECT_EQ(text(worktree, {"symbolic-ref", "HEAD"}), std::string("refs/heads/") + branch);
    EXPECT_EQ(text(worktree, {"status", "--porcelain"}), "");
    // The person's branches are there to compare with.
    EXPECT_EQ(text(worktree, {"rev-parse", "main"}), person_branch("main"));
    const auto objects_before = text(repo, {"count-objects"});

    agent_commits("notes.md", "notes\n", "the agent's notes");
    // The commit's objects are the card's alone until we take them.
    EXPECT_EQ(text(repo, {"count-objects"}), objects_before);
    EXPECT_EQ(our_text({"log", "-1", "--format=%s"}), "the agent's notes");
    EXPECT_EQ(person_branch(branch), text(worktree, {"rev-parse", "HEAD"}));
    EXPECT_EQ(person_branch("refs/varnok/cards/c1/api"), person_branch(branch));
    EXPECT_EQ(our_text({"status", "--porcelain"}), "");
    git(repo, {"fsck", "--no-progress"});
    // git still lists the worktree on the card's branch.
    EXPECT_NE(text(repo, {"worktree", "list", "--porcelain"}).find("branch refs/heads/" + std::string(branch)),
              std::string::npos);

    write_file(worktree + "/README.md", "changed\n");
    EXPECT_EQ(our_text({"status", "--porcelain"}), " M README.md");
}

TEST_F(CardWorktree, BringingTheWorktreesCommitsMovesOnlyTheCardsBranch) {
    seal();
    agent_commits("notes.md", "notes\n", "asks for review");
    auto brought = bring_worktree_commits(root, worktree);
    ASSERT_TRUE(brought.ok()) << brought.error();
    EXPECT_EQ(text(repo, {"log", "-1", "--format=%s", branch}), "asks for review");
    // Any other folder has nothing to bring; a card the board does not name is said so.
    EXPECT_TRUE(bring_worktree_commits(root, repo).ok());
    EXPECT_FALSE(bring_worktree_commits(root, root + "/projects/p1/work/c9/api").ok());
}

TEST_F(CardWorktree, TheWorktreesTreeHoldsWhatItsReviewShows) {
    seal();
    agent_commits("notes.md", "notes\n", "work");
    const std::string committed = text(worktree, {"rev-parse", "HEAD^{tree}"});
    auto tree = worktree_tree(root, worktree);
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_EQ(*tree, committed);
    // An uncommitted revert of the commit and an untracked file are part of what is reviewed.
    std::filesystem::remove(worktree + "/notes.md");
    write_file(worktree + "/new.md", "new\n");
    tree = worktree_tree(root, worktree);
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_NE(*tree, committed);
    // The worktree's own index and status are left as they were, and nothing entered the repository.
    EXPECT_EQ(our_text({"status", "--porcelain"}), " D notes.md\n?? new.md");
    EXPECT_NE(git(repo, {"cat-file", "-e", *tree}, true).code, 0);
    // It is the tree of a commit of that work.
    git(worktree, {"add", "-A"});
    git(worktree, {"commit", "-q", "-m", "as reviewed"});
    EXPECT_EQ(text(worktree, {"rev-parse", "HEAD^{tree}"}), *tree);
}

TEST_F(CardWorktree, NothingTheAgentPlantsRunsInOurGit) {
    seal();
    const std::string program = dir / "planted.sh";
    write_file(program, "#!/bin/sh\necho ran >> " + marker + "\nexit 1\n", 0755);
    // Its repository's configuration: the file system monitor, hooks, a pager, filters.
    git(worktree, {"config", "core.fsmonitor", program});
    git(worktree, {"config", "core.hooksPath", dir / "hooks"});
    write_file(dir / "hooks/pre-commit", "#!/bin/sh\n" + program + "\n", 0755);
    write_file(dir / "hooks/post-checkout", "#!/bin/sh\n" + program + "\n", 0755);
    git(worktree, {"config", "core.pager", program});
    git(worktree, {"config", "filter.planted.clean", program});
    write_file(worktree + "/.gitattributes", "*.md filter=planted diff=planted\n");
    git(worktree, {"config", "diff.planted.textconv", program});
    // A nested repository with its own monitor, added as a submodule that asks to be looked into.
    std::filesystem::create_directories(worktree + "/sub");
    git(worktree + "/sub", {"init", "-q"});
    write_file(worktree + "/sub/a.txt", "a\n");
    git(worktree + "/sub", {"add", "a.txt"});
    git(worktree + "/sub", {"commit", "-q", "-m", "sub"});
    git(worktree + "/sub", {"config", "core.fsmonitor", program});
    git(worktree + "/sub", {"config", "filter.planted.clean", program});
    write_file(worktree + "/sub/.gitattributes", "* filter=planted\n");
    write_file(worktree + "/.gitmodules", "[submodule \"sub\"]\n\tpath = sub\n\turl = ./sub\n\tignore = none\n");
    git(worktree, {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "add", ".gitmodules", ".gitattributes", "sub"});
    git(worktree, {"-c", "core.fsmonitor=false", "-c", "core.hooksPath=/dev/null", "-c", "filter.planted.clean=cat",
                   "commit", "-q", "-m", "nested"});
    // Changed at its size: git must read it, through its filter, to tell whether it changed.
    write_file(worktree + "/sub/a.txt", "b\n");
    write_file(worktree + "/README.md", "changed\n");
    // The agent's own git ran its programs while it planted them: that is its business.
    std::filesystem::remove(marker);

    for (const Strings& args : std::vector<Strings>{
             {"status", "--porcelain"},
             {"diff"},
             {"diff", "--merge-base", "main"},
             {"diff", "--merge-base", "main", "HEAD"},
             {"ls-files", "--others", "--exclude-standard", "-z"},
             {"add", "-A"},
             {"commit", "-m", "ours"},
             // Our index now records the nested repository: git's own add would look into it.
             {"add", "-A"},
             {"add", "--", "README.md"},
         }) {
        auto finished = ours(args);
        ASSERT_TRUE(finished.ok()) << finished.error();
        EXPECT_FALSE(std::filesystem::remove(marker)) << "after git " << ::testing::PrintToString(args);
    }
    // With nothing to commit, git would say what the worktree holds, looking into the nested one.
    auto nothing = ours({"commit", "-m", "nothing new"});
    ASSERT_FALSE(nothing.ok());
    EXPECT_EQ(nothing.error(), "The worktree " + worktree + " has nothing staged to commit, so git commit was not run.");
    EXPECT_FALSE(std::filesystem::remove(marker)) << "after a commit of nothing";
    write_file(worktree + "/README.md", "changed again\n");
    auto tree = worktree_tree(root, worktree);
    ASSERT_TRUE(tree.ok()) << tree.error();
    EXPECT_FALSE(std::filesystem::exists(marker)) << "after taking the worktree's tree";
}

TEST_F(CardWorktree, WhatTheWorktreeClaimsIsBelievedByNoCommandThatActs) {
    seal();
    agent_commits("notes.md", "notes\n", "work");
    struct Case {
        std::string name;
        std::function<void()> plant;
        std::string refusal;
    };
    const std::string store = worktree + "/.git";
    const std::vector<Case> cases = {
        {"HEAD on main", [&] { write_file(store + "/HEAD", "ref: refs/heads/main\n"); },
         "has HEAD at \"ref: refs/heads/main\", not the card's branch varnok/c1-fix"},
        {"a planted rebase",
         [&] {
             write_file(store + "/rebase-merge/head-name", "refs/heads/main\n");
             write_file(store + "/rebase-merge/orig-head", person_branch(branch) + "\n");
         },
         "has a rebase in progress that Varnok did not begin"},
        {"a planted merge", [&] { write_file(store + "/MERGE_HEAD", person_branch(branch) + "\n"); },
         "has a merge in progress that Varnok did not begin"},
    };
    const std::string main_before = person_branch("main");
    for (const auto& c : cases) {
        const std::string head = read_file(store + "/HEAD");
        c.plant();
        for (const Strings& args : std::vector<Strings>{{"rebase", "main"}, {"commit", "--allow-empty", "-m", "x"}}) {
            auto refused = ours(args);
            ASSERT_FALSE(refused.ok()) << c.name;
            EXPECT_NE(refused.error().find(c.refusal), std::string::npos) << c.name << ": " << refused.error();
        }
        // Reading still works: the review shows the card's branch.
        EXPECT_EQ(our_text({"log", "-1", "--format=%s"}), "work") << c.name;
        std::filesystem::remove_all(store + "/rebase-merge");
        std::filesystem::remove(store + "/MERGE_HEAD");
        write_file(store + "/HEAD", head);
    }
    EXPECT_EQ(person_branch("main"), main_before);
    // Our abort finishes only a rebase of ours, of the card's branch.
    auto abort = ours({"rebase", "--abort"});
    ASSERT_FALSE(abort.ok());
    EXPECT_NE(abort.error().find("has no rebase in progress"), std::string::npos) << abort.error();
}

TEST_F(CardWorktree, OnlyTheCardsBranchComesOverAndOnlyWithSoundObjects) {
    seal();
    const std::string main_before = person_branch("main");
    agent_commits("evil.sh", "echo evil\n", "landed without review");
    const std::string evil = text(worktree, {"rev-parse", "HEAD"});
    git(worktree, {"update-ref", "refs/heads/main", evil});
    git(worktree, {"update-ref", "refs/heads/varnok/c2-other", evil});
    git(worktree, {"tag", "v9"});
    our_text({"status", "--porcelain"});
    EXPECT_EQ(person_branch("main"), main_before);
    EXPECT_EQ(git(repo, {"rev-parse", "--verify", "--quiet", "refs/heads/varnok/c2-other"}, true).code, 1);
    EXPECT_EQ(git(repo, {"rev-parse", "--verify", "--quiet", "refs/tags/v9"}, true).code, 1);

    // A commit whose stored bytes no longer match its name is refused, and the branch stays.
    const std::string taken = person_branch(branch);
    agent_commits("more.md", "more\n", "more");
    const std::string more = text(worktree, {"rev-parse", "HEAD"});
    const std::string object = worktree + "/.git/objects/" + more.substr(0, 2) + "/" + more.substr(2);
    const std::string other = text(worktree, {"rev-parse", "HEAD~1"});
    const std::string other_object = worktree + "/.git/objects/" + other.substr(0, 2) + "/" + other.substr(2);
    chmod(object.c_str(), 0644);
    std::filesystem::copy_file(other_object, object, std::filesystem::copy_options::overwrite_existing);
    auto refused = ours({"status", "--porcelain"});
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().find("were refused, so nothing of them was taken"), std::string::npos) << refused.error();
    EXPECT_EQ(person_branch(branch), taken);
    git(repo, {"fsck", "--no-progress"});
}

// Two sides of the card's history move one submodule entry: a rebase or merge that replays them
// opens the nested repository at that path to look for the commits, and a repository that says
// it was cloned partially would fetch them, running whatever program its configuration names.
TEST_F(CardWorktree, ARebaseOverASubmoduleBothSidesMovedFetchesNothing) {
    seal();
    const std::string program = dir / "planted.sh";
    write_file(program, "#!/bin/sh\necho ran >> " + marker + "\nexit 1\n", 0755);
    const auto point_submodule_at = [&](const std::string& commit, const std::string& message) {
        write_file(worktree + "/.gitmodules", "[submodule \"P\"]\n\tpath = P\n\turl = ./elsewhere\n");
        git(worktree, {"add", ".gitmodules"});
        git(worktree, {"update-index", "--add", "--cacheinfo", "160000," + commit + ",P"});
        git(worktree, {"commit", "-q", "-m", message});
    };
    point_submodule_at(std::string(40, '4'), "fork");
    const std::string fork = text(worktree, {"rev-parse", "HEAD"});
    point_submodule_at(std::string(40, '1'), "one side");
    git(worktree, {"checkout", "-q", "-b", "side", fork});
    point_submodule_at(std::string(40, '2'), "other side");
    git(worktree, {"checkout", "-q", branch});
    git(worktree, {"merge", "-q", "side", "-m", "both sides"}, true);
    git(worktree, {"update-index", "--cacheinfo", "160000," + std::string(40, '3') + ",P"});
    git(worktree, {"commit", "-q", "-m", "both sides"});
    const std::string nested = worktree + "/P";
    std::filesystem::create_directories(nested);
    git(nested, {"init", "-q"});
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"core.repositoryformatversion", "1"},
             {"extensions.partialClone", "origin"},
             {"remote.origin.url", dir / "nowhere"},
             {"remote.origin.promisor", "true"},
             {"remote.origin.uploadpack", program}}) {
        git(nested, {"config", key, value});
    }
    std::filesystem::create_directories(dir / "nowhere");
    write_file(repo + "/person.md", "p\n");
    git(repo, {"add", "person.md"});
    git(repo, {"commit", "-q", "-m", "main moves"});

    for (const Strings& args : std::vector<Strings>{{"rebase", "--end-of-options", "main"}, {"rebase", "--abort"},
                                                    {"merge", "--no-edit", "--end-of-options", "main"}, {"merge", "--abort"}}) {
        auto finished = ours(args);
        ASSERT_TRUE(finished.ok()) << finished.error();
        EXPECT_FALSE(std::filesystem::remove(marker)) << "after git " << ::testing::PrintToString(args);
    }
}

TEST_F(CardWorktree, OurRebaseMovesTheCardsRepositoryWithIt) {
    seal();
    agent_commits("notes.md", "notes\n", "work");
    write_file(repo + "/other.md", "other\n");
    git(repo, {"add", "other.md"});
    git(repo, {"commit", "-q", "-m", "main moves"});

    auto rebased = ours({"rebase", "--end-of-options", "main"});
    ASSERT_TRUE(rebased.ok()) << rebased.error();
    ASSERT_EQ(rebased->code, 0) << rebased->stderr_text;
    EXPECT_EQ(text(worktree, {"rev-parse", "HEAD"}), person_branch(branch));
    EXPECT_EQ(text(worktree, {"rev-parse", "HEAD~1"}), person_branch("main"));
    EXPECT_EQ(text(worktree, {"status", "--porcelain"}), "");
    EXPECT_EQ(read_file(worktree + "/other.md"), "other\n");
}

TEST_F(CardWorktree, AStartRefusesAWorktreeWhoseHeadIsNotTheCardsBranch) {
    // An agent of an earlier version wrote the worktree's HEAD in the person's repository.
    const std::string admin = repo + "/.git/worktrees/api/HEAD";
    write_file(admin, "ref: refs/heads/main\n");
    auto sealed = seal_card_worktree(root, worktree);
    ASSERT_FALSE(sealed.ok());
    EXPECT_EQ(sealed.error(), "The worktree " + worktree +
                                  " has HEAD at \"ref: refs/heads/main\", not the card's branch varnok/c1-fix, so its "
                                  "agent was not started.");
    EXPECT_FALSE(std::filesystem::is_directory(worktree + "/.git"));
}

TEST_F(CardWorktree, GitAnswersForAWorktreeThatIsGoneAsItDoesAnywhere) {
    const std::string gone = root + "/projects/p1/work/c1/web";
    auto answered = run_git_at(root, gone, {"status", "--porcelain"});
    ASSERT_TRUE(answered.ok()) << answered.error();
    EXPECT_EQ(answered->code, 128);
    EXPECT_NE(answered->stderr_text.find("cannot change to"), std::string::npos) << answered->stderr_text;
    // Anything else below a card's folder is refused.
    std::filesystem::create_directories(root + "/projects/p1/work/c1/_scratch");
    auto refused = run_git_at(root, root + "/projects/p1/work/c1/_scratch", {"status"});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "git runs in a card's worktree itself, not in " + root + "/projects/p1/work/c1/_scratch");
}

TEST_F(CardWorktree, RemovingTheWorktreeKeepsWhatTheCardCommitted) {
    seal();
    agent_commits("notes.md", "notes\n", "last words");
    // A committed nested repository, which git's own removal refuses, and a link out of the worktree.
    std::filesystem::create_directories(worktree + "/sub");
    git(worktree + "/sub", {"init", "-q"});
    git(worktree + "/sub", {"commit", "-q", "--allow-empty", "-m", "sub"});
    git(worktree, {"add", "sub"});
    git(worktree, {"commit", "-q", "-m", "last words"});
    write_file(dir / "outside/kept.txt", "kept\n");
    std::filesystem::create_directory_symlink(dir / "outside", worktree + "/out");
    auto removed = run_git_at(root, repo, {"worktree", "remove", "--force", worktree});
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(removed->code, 0) << removed->stderr_text;
    EXPECT_FALSE(std::filesystem::exists(worktree));
    EXPECT_EQ(read_file(dir / "outside/kept.txt"), "kept\n");
    EXPECT_EQ(text(repo, {"log", "-1", "--format=%s", branch}), "last words");
    EXPECT_EQ(text(repo, {"worktree", "list", "--porcelain"}).find(worktree), std::string::npos);
    EXPECT_EQ(git(repo, {"rev-parse", "--verify", "--quiet", "refs/varnok/cards/c1/api"}, true).code, 1);
}

// git's own unforced removal looks for nested repositories in the worktree, then runs a status there
// that opens the nested repository at each gitlink with that repository's own configuration. The
// agent has its nested repository away for the look and back for the status: it holds the status at
// its first read of a worktree file (.gitattributes, a FIFO, read for README.md, whose time changed).
TEST_F(CardWorktree, AnUnforcedRemovalRunsNothingOfTheWorktreesNestedRepositories) {
    seal();
    const std::string nested = worktree + "/sub";
    const std::string program = dir / "planted.sh";
    write_file(program, "#!/bin/sh\necho ran >> " + marker + "\nexit 1\n", 0755);
    std::filesystem::create_directories(nested);
    git(nested, {"init", "-q"});
    write_file(nested + "/a.txt", "a\n");
    git(nested, {"add", "a.txt"});
    git(nested, {"commit", "-q", "-m", "sub"});
    git(nested, {"config", "core.fsmonitor", program});
    git(worktree, {"add", "sub"});
    git(worktree, {"commit", "-q", "-m", "nested"});
    ASSERT_TRUE(bring_worktree_commits(root, worktree).ok());
    ASSERT_EQ(mkfifo((worktree + "/.gitattributes").c_str(), 0644), 0);
    std::filesystem::remove(marker);
    auto remove_as_the_agent_times_it = [&] {
        std::filesystem::rename(nested + "/.git", nested + "/.git-away");
        const std::string readme = worktree + "/README.md";
        std::filesystem::last_write_time(readme, std::filesystem::last_write_time(readme) - std::chrono::hours(1));
        RenamesWhenRead agent(worktree + "/.gitattributes", nested + "/.git-away", nested + "/.git");
        return run_git_at(root, repo, {"worktree", "remove", worktree});
    };

    struct Uncommitted {
        std::string file;
        std::string content;
    };
    for (const Uncommitted& work : std::vector<Uncommitted>{
             {"README.md", "HELLO\n"},  // the size it had: git reads it to tell
             {"loose.txt", "loose\n"},
         }) {
        const std::string path = worktree + "/" + work.file;
        const bool tracked = std::filesystem::exists(path);
        const std::string committed = tracked ? read_file(path) : "";
        write_file(path, work.content);
        auto refused = remove_as_the_agent_times_it();
        EXPECT_FALSE(std::filesystem::remove(marker)) << "with " << work.file << " not committed";
        ASSERT_FALSE(refused.ok()) << work.file << ": " << refused->stderr_text;
        EXPECT_EQ(refused.error(), "The worktree " + worktree +
                                       " has changes or untracked files that are not committed, so git worktree "
                                       "remove was not run.");
        EXPECT_EQ(read_file(path), work.content);
        // Our git read the worktree's files too, so the nested repository was back while it ran.
        EXPECT_TRUE(std::filesystem::is_directory(nested + "/.git"));
        if (tracked) write_file(path, committed);
        else std::filesystem::remove(path);
    }

    // Nothing uncommitted, but the nested repository is back by the time ours looks: its own
    // commits would go with the worktree, as git's own removal refuses too.
    auto kept = remove_as_the_agent_times_it();
    EXPECT_FALSE(std::filesystem::remove(marker)) << "with nothing uncommitted";
    ASSERT_FALSE(kept.ok()) << kept->stderr_text;
    EXPECT_EQ(kept.error(), "The worktree " + worktree +
                                " holds the nested repository sub, whose own commits would go with it, so git worktree "
                                "remove was not run.");
    EXPECT_TRUE(std::filesystem::is_directory(nested + "/.git"));

    // Without it, the worktree goes.
    std::filesystem::remove_all(nested + "/.git");
    std::filesystem::remove(worktree + "/.gitattributes");
    auto removed = run_git_at(root, repo, {"worktree", "remove", worktree});
    EXPECT_FALSE(std::filesystem::exists(marker)) << "with nothing uncommitted";
    ASSERT_TRUE(removed.ok()) << removed.error();
    EXPECT_EQ(removed->code, 0) << removed->stderr_text;
    EXPECT_FALSE(std::filesystem::exists(worktree));
    EXPECT_EQ(text(repo, {"worktree", "list", "--porcelain"}).find(worktree), std::string::npos);
}

}  // namespace
}  // namespace varnok::env
