/*
 * Checks when the kept picture of the last screen may be shown again at start-up. The fixture
 * writes a state root and a matching record, and shown_after puts that record, or a changed one,
 * on disk and asks shown_last_screen for its HTML. The cases then break one link at a time: a
 * field of the record, the active project, the board or the files themselves. The markup filter
 * and the insertion into the page are checked directly on strings, without a state root.
 */
#include "desktop/last_screen.hpp"

#include "base/json.hpp"
#include "page_access/shared_file.hpp"
#include "active_project.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

namespace varnok::shell::desktop {
namespace {

using testing::TempDir;
using testing::write_file;

constexpr const char* board_text = R"({"version":2,"tasks":[{"id":"c1","title":"Ship it"}]})";
constexpr const char* screen = R"(<nav class="project-tabs">Alpha</nav><div data-card="c1">Ship it</div>)";

// A state root whose project "alpha" is the active one, drawn from its board as it stands.
class KeptScreen : public ::testing::Test {
protected:
    void SetUp() override {
        make_active_project(root, board_text);
        // The board field is a version derived from the text, so it has to come from the same
        // board_text that the project was made with. With any other text the positive test would
        // fail and the refusals would prove nothing.
        kept = Json{{"project", "alpha"}, {"board", page_access::version_of(board_text)}, {"zoom", 1}, {"html", screen}};
    }

    std::optional<std::string> shown_after(const Json& file) {
        // This replaces the file of an earlier call, so one test can go through many records in
        // the same root.
        write_file(root / "last-screen.json", file.dump());
        return shown_last_screen(root.path());
    }

    TempDir root;
    Json kept;
};

TEST_F(KeptScreen, IsShownWhileTheBoardIsTheOneItDrew) {
    EXPECT_EQ(shown_after(kept), screen);
}

TEST_F(KeptScreen, IsNotShownWhenItNoLongerHoldsOrCannotBeTrusted) {
    struct Case {
        const char* what;
        const char* key;
        Json value;
    };
    const Case cases[] = {
        {"another board version", "board", "0123456789abcdef"},
        {"another project", "project", "beta"},
        {"a project id that leaves the projects folder", "project", "../alpha"},
        {"a zoomed window", "zoom", 1.25},
        {"a script", "html", R"(<div>Ship it</div><SCRIPT src="/x.js"></SCRIPT>)"},
        {"a meta refresh", "html", R"(<meta http-equiv="refresh" content="0;url=https://example.invalid">)"},
        {"a frame", "html", R"(<iframe src="varnok://localhost/"></iframe>)"},
        {"HTML that is not text", "html", 42},
        {"HTML over its limit", "html", std::string((1 << 20) + 1, 'x')},
    };
    for (const auto& c : cases) {
        // Starting again from the good record leaves one wrong field per case, so a refusal can be
        // put down to that field.
        Json file = kept;
        file[c.key] = c.value;
        EXPECT_EQ(shown_after(file), std::nullopt) << c.what;
    }
}

// The steps build on each other's files, so their order matters: the cut-off record is replaced by
// a good one before the active project and the board are changed in turn.
TEST_F(KeptScreen, IsNotShownWhenItsFilesAreMissingOrUnreadable) {
    EXPECT_EQ(shown_last_screen(root.path()), std::nullopt) << "no kept screen";
    write_file(root / "last-screen.json", "{\"project\":");
    EXPECT_EQ(shown_last_screen(root.path()), std::nullopt) << "a cut-off file";
    write_file(root / "active.json", R"({"activeProjectId":"beta"})");
    EXPECT_EQ(shown_after(kept), std::nullopt) << "another project to open";
    // Alpha is made active again so that the changed board is the one remaining mismatch in the
    // next check.
    write_file(root / "active.json", R"({"activeProjectId":"alpha"})");
    write_file(root / "projects/alpha/board.json", R"({"version":2,"tasks":[]})");
    EXPECT_EQ(shown_after(kept), std::nullopt) << "the board changed since";
    EXPECT_EQ(shown_last_screen(root / "missing"), std::nullopt) << "no state root";
}

// Element names are matched whole and in either case: scripts passes although it begins with
// script, while a lone closing SCRIPT tag is enough to refuse the markup.
TEST(InertMarkup, AdmitsOnlyWhatNeitherRunsNorLoads) {
    const std::pair<const char*, bool> cases[] = {
        {R"(<div class="tile"><span>Ship it</span><svg viewBox="0 0 4 4"><path d="M0 0"/></svg></div>)", true},
        {"<scripts>an unknown element</scripts><stylesheet></stylesheet><format>x</format>", true},
        {"a &lt;script&gt; written as text", true},
        {"<script>alert(1)</script>", false},
        {"<div></SCRIPT>", false},
        {"<svg><style>*{}</style></svg>", false},
        {"<link rel=stylesheet href=/a.css>", false},
        {"<base href=https://example.invalid/>", false},
        {"<object data=x></object>", false},
        {"<embed src=x>", false},
        {"<frame src=x>", false},
        {"<form action=x><button>Go</button></form>", false},
        {"<META charset=utf-8>", false},
    };
    for (const auto& [html, inert] : cases) EXPECT_EQ(is_inert_markup(html), inert) << html;
}

TEST(LastScreenInPage, FollowsTheRootElementAndLeavesAPageWithoutOneAsItIs) {
    EXPECT_EQ(with_last_screen("<body><div id=\"root\"></div></body>", "<p>Board</p>"),
              "<body><div id=\"root\"></div><div id=\"last-screen\" inert aria-hidden=\"true\"><p>Board</p></div>"
              "<script src=\"/last-screen.js\"></script></body>");
    EXPECT_EQ(with_last_screen("<body><div id=\"panel\"></div></body>", "<p>Board</p>"),
              "<body><div id=\"panel\"></div></body>");
}

}  // namespace
}  // namespace varnok::shell::desktop
