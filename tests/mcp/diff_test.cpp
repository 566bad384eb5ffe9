// get_diff against real repositories and card worktrees: what each role sees,
// the notes in place of a diff, and bases that git must not read as options.

#include "support/calls.hpp"
#include "support/git_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnok::mcp::testing {
namespace {

// Checks get_diff's JSON against what git itself prints in the card's worktree. SetUp builds two
// repositories but gives card k1 a worktree only in api, holding one committed change, one
// uncommitted edit, one untracked file and one ignored file, so what a role sees shows in which of
// them appear. SetUp writes no board, so a test calls write_card before it asks for a diff. The
// diff helper expects success and hands back parsed JSON; Refusals bypasses it and uses call_tool,
// because there an error is the expected answer.
class DiffReading : public ::testing::Test {
protected:
    // The commit comes before the loose writes, which keeps the edit to b.txt and the new file out
    // of it. The project has to name both repositories by the paths add_repo then fills.
    void SetUp() override {
        // Git reads a card's worktree through the repository the project names.
        root.write_project(R"({"name":"P","repos":[{"name":"api","path":")" + root.home + R"(/repos/api"},)" +
                           R"({"name":"web","path":")" + root.home + R"(/repos/web"}]})");
        root.add_repo("api", {{"a.txt", "one\ntwo\n"}, {"b.txt", "bee\n"}, {".gitignore", "*.log\n"}});
        root.add_repo("web", {{"index.html", "<p>\n"}});
        api = root.add_worktree("k1", "api");
        root.commit(api, {{"a.txt", "one\ntwo\nthree\n"}});
        write_file(api + "/b.txt", "bee uncommitted\n");
        write_file(api + "/new file.txt", "fresh\n");
        write_file(api + "/debug.log", "ignored\n");
        // The commit where the card's branch left main, taken while main is still there. The line
        // feed git prints after the hash is cut off because the value is passed back to git as an
        // argument.
        fork_point = trimmed(git_in(api, {"merge-base", "main", "HEAD"}));
    }
    // Takes the JSON text of one card and puts it after a fixed second card that spans only web,
    // which gives tests another valid id to name.
    void write_card(const std::string& card) {
        root.write_board(R"({"version":2,"tasks":[{"id":"other","title":"Other","repos":["web"]},)" + card + "]}");
    }
    // An error answer is plain text, so it is reported as a test failure and an empty value
    // returned instead of being parsed.
    Json diff(const std::string& role, const std::string& task, const std::string& arguments) {
        const ToolAnswer answer = call_tool(root.session(role, task), "get_diff", arguments);
        EXPECT_FALSE(answer.is_error) << answer.text;
        return answer.is_error ? Json() : Json::parse(answer.text);
    }
    // Strips trailing line feeds and no other white space: "abc\n\n" becomes "abc", and an empty
    // string stays empty.
    static std::string trimmed(std::string text) {
        while (!text.empty() && text.back() == '\n') text.pop_back();
        return text;
    }
    GitStateRoot root;
    // Path of the card's worktree, not of the repository under repos/api that it belongs to.
    std::string api;
    std::string fork_point;
};

// Spans web as well, where no worktree exists, so one answer holds both a real diff and a note.
const std::string card_k1 =
    R"({"id":"k1","title":"Work","repos":["api","web"],"branch":"k1-api","baseByRepo":{"api":"main","web":"main"}})";

TEST_F(DiffReading, TheAssistantSeesWhatIsCommittedOnTheBranch) {
    write_card(card_k1);
    // The spaces around the id are part of the test: the answer has to name the card as "k1".
    const Json answer = diff("assistant", "", R"({"id":" k1 "})");
    EXPECT_EQ(answer.at("task"), "k1");
    const Json& entry = answer.at("repos").at("api");
    EXPECT_EQ(entry.at("base"), "main");
    // Two commits are compared, so the uncommitted b.txt and the untracked file would break this
    // equality if they leaked in.
    EXPECT_EQ(entry.at("diff"), git_in(api, {"diff", fork_point, "HEAD"}));
    // Equality alone would also hold for two empty diffs; this proves there was something to show.
    EXPECT_NE(entry.at("diff").get<std::string>().find("+three"), std::string::npos);
    EXPECT_FALSE(entry.contains("note"));
    // Comparing the dumped text pins the order of the keys too, and that diff is an empty string
    // rather than left out.
    EXPECT_EQ(answer.at("repos").at("web").dump(),
              R"({"base":"main","diff":"","note":"This card has no worktree in web."})");
}

TEST_F(DiffReading, AnActionSeesTheWorkingTreeAndUntrackedFilesThatAreNotIgnored) {
    write_card(card_k1);
    // The action role reads its own card whatever id it names.
    const Json answer = diff("action", "k1", R"({"id":"other","repo":"api"})");
    const std::string text = answer.at("repos").at("api").at("diff");
    // With one revision and no HEAD, git compares that commit with the working tree, which takes
    // in committed and uncommitted changes but no untracked files.
    const std::string tracked = git_in(api, {"diff", fork_point});
    // Tracked changes have to come first. This asserts rather than expects because the substr
    // below throws if the text is shorter than the tracked part.
    ASSERT_EQ(text.substr(0, tracked.size()), tracked);
    EXPECT_NE(tracked.find("+three"), std::string::npos) << "committed";
    EXPECT_NE(tracked.find("+bee uncommitted"), std::string::npos) << "uncommitted";
    const std::string untracked = text.substr(tracked.size());
    // rfind with position 0 can match only at the start, so this is a prefix test: the untracked
    // part begins with the new file's header.
    EXPECT_EQ(untracked.rfind("diff --git a/new file.txt b/new file.txt\nnew file mode 100644\n", 0), 0u) << untracked;
    EXPECT_NE(untracked.find("+fresh\n"), std::string::npos);
    EXPECT_EQ(text.find("debug.log"), std::string::npos) << "ignored files stay out";
    // The repo argument narrows the answer: web is absent, not present with a note.
    EXPECT_EQ(answer.at("repos").size(), 1u);
}

TEST_F(DiffReading, EachUntrackedFileReadsAsItsOwnNewFileDiff) {
    write_card(card_k1);
    std::filesystem::create_directories(api + "/deep/er");
    write_file(api + "/deep/er/x.txt", "deep\n");
    write_file(api + "/no newline", "last");
    write_file(api + "/empty", "");
    // The length is given because the data starts with a zero byte, and a plain literal would
    // become an empty string.
    write_file(api + "/binary.dat", std::string("\0\1\2", 3));
    write_file(api + "/\xc3\xbc.txt", "u\n");
    // A quote and a carriage return are characters git escapes inside quotes when it prints a
    // name, so the tool must not take paths from such output as they stand.
    write_file(api + "/quo\"te\r", "q\n");
    // As a pathspec this name would match other files too; here it has to mean the one file called
    // by it.
    write_file(api + "/*", "star\n");
    write_file(api + "/run.sh", "#!/bin/sh\n");
    std::filesystem::permissions(api + "/run.sh", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
    // Git diffs a link as its target's name, so the new file's content is "a.txt", not the text of
    // that file.
    std::filesystem::create_symlink("a.txt", api + "/link");
    git_in(root.home, {"init", "-q", api + "/nested"});
    write_file(api + "/nested/inside", "nested\n");

    // Taken before the call. Marking files with "git add -N" to get them diffed would show up as a
    // change in this status.
    const std::string status_before = git_in(api, {"status", "--porcelain"});
    std::string expected = git_in(api, {"diff", fork_point}, true);
    // With -z the names come unquoted and each ends in a zero byte, which the quote and carriage
    // return above need. --exclude-standard keeps debug.log out.
    const std::string listing = git_in(api, {"ls-files", "--others", "--exclude-standard", "-z"});
    // Since each name ends in a zero byte, start lands exactly on the size after the last one: for
    // "a\0b\0" it goes 0, 2, 4 and stops.
    for (size_t start = 0; start < listing.size();) {
        const size_t end = listing.find('\0', start);
        // Comparing with /dev/null makes an untracked file read as new without touching the index.
        // Git exits with 1 here when it finds a difference.
        expected += git_in(api, {"diff", "--no-index", "--", "/dev/null", listing.substr(start, end - start)}, true);
        start = end + 1;
    }
    const std::string text = diff("action", "k1", R"({"repo":"api"})").at("repos").at("api").at("diff");
    EXPECT_EQ(text, expected);
    // Guards against expected and actual lacking the same content, which the equality above could
    // not notice.
    for (const char* shown : {"+++ b/new file.txt", "\n+u\n", "+++ b/deep/er/x.txt", "+star", "+++ b/link"}) {
        EXPECT_NE(text.find(shown), std::string::npos) << shown;
    }
    EXPECT_EQ(text.find("nested"), std::string::npos) << "a nested repository shows no diff";
    EXPECT_EQ(git_in(api, {"status", "--porcelain"}), status_before) << "reading the diff leaves the index alone";
}

// The review pane's limits: a file over 1 MiB or 5000 changed lines is listed, never diffed.
TEST_F(DiffReading, FilesOverTheReviewsLimitsAreListedNotDiffed) {
    write_card(card_k1);
    // One line of 1,100,000 bytes, over 1,048,576, so only the size limit can catch it.
    const std::string big(1'100'000, 'x');
    std::string many_lines;
    // 5001 lines of two bytes are about 10 KB, so only the line limit can catch this one.
    for (int line = 0; line < 5'001; ++line) many_lines += "l\n";
    root.commit(api, {{"committed big.txt", big}, {"committed lines.txt", many_lines}});
    // Large only in the working tree. The committed a.txt stays small, so the assistant is still
    // shown "+three" while the action role gets the file listed.
    write_file(api + "/a.txt", big);
    write_file(api + "/untracked big.log.txt", big);
    write_file(api + "/untracked lines.txt", many_lines);

    struct Case {
        std::string role;
        std::vector<std::string> listed;  // path, in the answer's order
        std::vector<std::string> shown;   // still diffed beside them
    };
    const std::vector<Case> cases = {
        {"assistant", {"committed big.txt", "committed lines.txt"}, {"+three"}},
        {"action",
         {"a.txt", "committed big.txt", "committed lines.txt", "untracked big.log.txt", "untracked lines.txt"},
         {"+bee uncommitted", "+fresh"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.role);
        const Json entry = diff(c.role, "k1", R"({"id":"k1","repo":"api"})").at("repos").at("api");
        const std::string text = entry.at("diff");
        std::vector<std::string> listed;
        for (const Json& file : entry.at("tooLarge")) {
            listed.push_back(file.at("path"));
            // Not even a header may remain in the text for a listed file.
            EXPECT_EQ(text.find(file.at("path").get<std::string>()), std::string::npos) << file.dump();
            EXPECT_GT(file.at("bytes").get<size_t>(), 0u) << file.dump();
        }
        EXPECT_EQ(listed, c.listed);
        for (const auto& shown : c.shown) EXPECT_NE(text.find(shown), std::string::npos) << shown;
        // A single big file's body would exceed this on its own.
        EXPECT_LT(text.size(), 100'000u);
        EXPECT_EQ(entry.at("note").get<std::string>().rfind(std::to_string(c.listed.size()) + " files are too large", 0), 0u);
    }
}

// However many files fit the limits, the answer's text stops at 1 MiB and says so.
TEST_F(DiffReading, TheWholeAnswerStopsAtItsRoomWithANote) {
    write_card(card_k1);
    // Each file is under the 1 MiB file limit, but three make 1,800,000 bytes, so the total runs
    // out inside the second of them.
    const std::string file(600'000, 'y');
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) write_file(api + "/" + name, file);
    const Json answer = diff("action", "k1", "{}");
    const Json& entry = answer.at("repos").at("api");
    // Exactly 1,048,576 bytes: the text is cut in the middle of a file, not back at the last whole
    // one.
    EXPECT_EQ(entry.at("diff").get<std::string>().size(), size_t{1} << 20);
    EXPECT_EQ(entry.at("note"),
              "The diff stops here: get_diff answers at most 1 MiB of diff text, more than an agent can read at once. "
              "Ask for one repo at a time, or read the files you need.");
    EXPECT_FALSE(entry.contains("tooLarge"));
}

TEST_F(DiffReading, NotesInPlaceOfADiff) {
    // api has a base git cannot resolve, and git's own message goes into the note. web has neither
    // a base nor a worktree, and the missing worktree is what gets reported.
    write_card(R"({"id":"k1","title":"Work","branch":"k1-api","repos":["api","web"],"baseByRepo":{"api":"nope"}})");
    const Json answer = diff("assistant", "", R"({"id":"k1"})");
    EXPECT_EQ(answer.at("repos").at("api").dump(),
              R"({"base":"nope","diff":"","note":"No merge base with nope in api: fatal: Not a valid object name nope"})");
    EXPECT_EQ(answer.at("repos").at("web").dump(),
              R"({"base":null,"diff":"","note":"This card has no worktree in web."})");

    // A base that is not a string counts as none recorded: it answers null, not 7.
    write_card(R"({"id":"k1","title":"Work","branch":"k1-api","repos":["api"],"baseByRepo":{"api":7}})");
    EXPECT_EQ(diff("assistant", "", R"({"id":"k1"})").dump(),
              R"({"task":"k1","repos":{"api":{"base":null,"diff":"","note":"This card records no base for api."}}})");

    // A card without repos is a valid answer with an empty object, not an error.
    write_card(R"({"id":"k1","title":"Work"})");
    EXPECT_EQ(diff("assistant", "", R"({"id":"k1"})").dump(), R"({"task":"k1","repos":{}})");
}

TEST_F(DiffReading, ALandedCardDiffsFromTheTargetAsItWasBeforeTheMerge) {
    const std::string repo = root.home + "/repos/api";
    // Has to be read before the merge below, which moves main.
    const std::string before = trimmed(git_in(repo, {"rev-parse", "main"}));
    // After the fast-forward main is at the branch's own tip, so a merge base with main would be
    // HEAD and the diff empty. The recorded "before" commit is what keeps the card's changes
    // visible.
    git_in(repo, {"merge", "-q", "--ff-only", "k1-api"});
    write_card(R"({"id":"k1","title":"Work","branch":"k1-api","repos":["api"],"baseByRepo":{"api":"main"},
                   "landedByRepo":{"api":{"before":")" + before + R"("}}})");
    const Json entry = diff("assistant", "", R"({"id":"k1"})").at("repos").at("api");
    EXPECT_EQ(entry.at("base"), "main");
    EXPECT_EQ(entry.at("diff"), git_in(api, {"diff", before, "HEAD"}));
    EXPECT_NE(entry.at("diff").get<std::string>().find("+three"), std::string::npos);
}

TEST_F(DiffReading, BasesThatLookLikeOptionsAreRevisionsToGit) {
    // Without "--end-of-options" git would print its usage for "-h" and read
    // "--output=<file>" as a place to write.
    const std::string written = root.home + "/written";
    // Both values look like options, and the recorded "before" is the one that reaches git. The
    // note still speaks of the base, so it names "-h" first and the other value in git's message.
    write_card(R"({"id":"k1","title":"Work","branch":"k1-api","repos":["api"],"baseByRepo":{"api":"-h"},
                   "landedByRepo":{"api":{"before":"--output=)" + written + R"("}}})");
    const Json entry = diff("action", "k1", "{}").at("repos").at("api");
    EXPECT_EQ(entry.at("note"), "No merge base with -h in api: fatal: Not a valid object name --output=" + written);
    // With no landed record the base itself goes to git.
    write_card(R"({"id":"k1","title":"Work","branch":"k1-api","repos":["api"],"baseByRepo":{"api":"-h"}})");
    EXPECT_EQ(diff("assistant", "", R"({"id":"k1"})").at("repos").at("api").at("note"),
              "No merge base with -h in api: fatal: Not a valid object name -h");
    // Checked after both calls, so neither may have created the file.
    EXPECT_FALSE(std::filesystem::exists(written));
}

TEST_F(DiffReading, Refusals) {
    write_card(card_k1);
    // A blank id counts as missing, and an assistant gets no fallback even when its session
    // carries a task. Repo names match by exact case, so "API" is not "api".
    const struct {
        const char* role;
        const char* task;
        const char* arguments;
        std::string text;
    } cases[] = {
        {"assistant", "", "{}", "Name the card by id. You have no card of your own to fall back on."},
        {"assistant", "k1", R"({"id":"  "})", "Name the card by id. You have no card of your own to fall back on."},
        {"action", "", R"({"id":"k1"})", "This is not running against a card, so there is none to read."},
        {"assistant", "", R"({"id":"zz"})", "No card with ID zz exists on this board."},
        {"assistant", "", R"({"id":"k1","repo":"API"})", "Work does not span API. It spans: api, web"},
        {"assistant", "", R"({"id":"other","repo":"api"})", "Other does not span api. It spans: web"},
        {"assistant", "", R"({"id":"k1","base":"main"})", "unknown field `base`, expected `id` or `repo`"},
    };
    for (const auto& c : cases) {
        const ToolAnswer answer = call_tool(root.session(c.role, c.task), "get_diff", c.arguments);
        EXPECT_TRUE(answer.is_error) << c.arguments;
        EXPECT_EQ(answer.text, c.text) << c.role << " " << c.arguments;
    }
}

}  // namespace
}  // namespace varnok::mcp::testing
