// The shell's checks as a page meets them: through the real app's test bridge,
// calling as the main window or as the capture panel.

#include "support/app_under_test.hpp"

#include <filesystem>
#include <map>
#include <gtest/gtest.h>
#include <thread>

namespace varnok::shell {
namespace {

namespace fs = std::filesystem;
using testing::AppUnderTest;
using namespace std::chrono_literals;

// The error text is compared whole, so a refusal for the wrong reason fails as well. Both checks
// are EXPECT, so a mismatch is recorded and the calling test goes on; `what` names the case in the
// failure output.
void expect_error(const testing::Reply& reply, const std::string& error, const std::string& what) {
    EXPECT_FALSE(reply.ok) << what;
    EXPECT_EQ(reply.error, error) << what;
}

TEST(ShellBridge, RefusesCommandsTheWindowIsNotGranted) {
    AppUnderTest app;
    const std::string scratch = app.state_root() + "/projects/p1/work/c1/_scratch";
    // The path lies in a scratch folder, which the panel may write to (see
    // KeepsFileCommandsInsideTheScope). So this refusal is about the command; one about the path
    // would read "forbidden path: ...".
    expect_error(app.call_as("panel", "plugin:fs|read_text_file", {{"path", scratch + "/a.png"}}),
                 "Command plugin:fs|read_text_file not allowed by ACL", "the panel reading");
    expect_error(app.call_as("panel", "git_run", {{"repo", "/tmp"}, {"args", Json::array()}}),
                 "Command git_run not allowed by ACL", "the panel's application commands");
    expect_error(app.call_as("panel", "plugin:window|set_title", {{"title", "x"}}),
                 "Command plugin:window|set_title not allowed by ACL", "the panel's title");
    // The main window is held to its own list of commands too: being the main window does not open
    // everything.
    expect_error(app.call("plugin:window|start_dragging"), "Command plugin:window|start_dragging not allowed by ACL",
                 "the main window dragging");
    // The answer names the command and neither path: a command without a grant is refused whatever
    // its arguments are.
    expect_error(app.call("plugin:fs|copy_file", {{"fromPath", "/a"}, {"toPath", "/b"}}),
                 "Command plugin:fs|copy_file not allowed by ACL", "a command of no grant");
    // One command the panel does have. Without it, a bridge that refused the panel everything
    // would pass the checks above.
    EXPECT_TRUE(app.call_as("panel", "varnok_home").ok);
    app.call("plugin:process|exit", {{"code", 0}});
}

// The panel's page speaks to the main window only in its own events: a name the main window
// takes from the backend (a tray quit, a card's line) is refused from it.
TEST(ShellBridge, ThePanelSendsOnlyItsOwnEvents) {
    AppUnderTest app;
    // The rows are chosen in pairs. `panel-open` and `quit-now` are refused from the panel and
    // allowed from the main window, so the sender decides, not the name alone. `panel-wrote` and
    // `panel-open` are refused from the panel although they begin with "panel-", so the prefix is
    // no grant.
    const struct {
        const char* window;
        const char* command;
        const char* event;
        bool allowed;
    } cases[] = {
        {"panel", "plugin:event|emit", "varnok://panel-ready", true},
        {"panel", "plugin:event|emit", "varnok://panel-file", true},
        {"panel", "plugin:event|emit_to", "varnok://panel-gone", true},
        {"panel", "plugin:event|emit", "varnok://quit-now", false},
        {"panel", "plugin:event|emit", "varnok://panel-wrote", false},
        {"panel", "plugin:event|emit", "varnok://panel-open", false},
        {"panel", "plugin:event|emit_to", "turns", false},
        {"main", "plugin:event|emit", "varnok://panel-open", true},
        {"main", "plugin:event|emit", "varnok://quit-now", true},
    };
    for (const auto& test : cases) {
        Json args{{"event", test.event}, {"payload", nullptr}};
        // Only `emit_to` names a receiver. Both `emit_to` rows aim at "main", so `panel-gone`
        // passing and `turns` failing differ by the event name alone.
        if (std::string(test.command) == "plugin:event|emit_to") args["target"] = "main";
        auto reply = app.call_as(test.window, test.command, args);
        const std::string what = std::string(test.window) + " " + test.command + " " + test.event;
        if (test.allowed) {
            EXPECT_TRUE(reply.ok) << what << ": " << reply.error;
        } else {
            // The refusal quotes the event name as it was sent: for the last panel row it is
            // "Event turns not allowed for the panel window".
            expect_error(reply, std::string("Event ") + test.event + " not allowed for the panel window", what);
        }
    }
    // A refused event reaches no window.
    EXPECT_FALSE(app.wait_event("varnok://panel-wrote", 200ms).has_value());
    app.call("plugin:process|exit", {{"code", 0}});
}

TEST(ShellBridge, KeepsFileCommandsInsideTheScope) {
    AppUnderTest app;
    // The main window may use this command, as the read of the board below shows, so here it is
    // the path that is refused.
    expect_error(app.call("plugin:fs|read_text_file", {{"path", "/etc/hostname"}}), "forbidden path: /etc/hostname",
                 "outside every scope");
    // The private state root is outside the home directory: refused until varnok_home adds it.
    const std::string board = app.state_root() + "/board.json";
    // The same window, command and path succeed a few lines below. Only the `varnok_home` call
    // stands between the two, so it is what widens the scope; moving it up would empty this check.
    expect_error(app.call("plugin:fs|write_text_file", {{"path", board}, {"data", "{}"}}), "forbidden path: " + board,
                 "before varnok_home");
    // An ASSERT, since the board's write and read below both need the state root in scope.
    ASSERT_TRUE(app.call("varnok_home").ok);
    auto written = app.call("plugin:fs|write_text_file", {{"path", board}, {"data", "{\"v\":2}\n"}});
    EXPECT_TRUE(written.ok) << written.error;
    auto read = app.call("plugin:fs|read_text_file", {{"path", board}});
    EXPECT_TRUE(read.ok) << read.error;
    // Reading the text back shows that the write reached the file, with its final newline kept.
    EXPECT_EQ(read.value, "{\"v\":2}\n");

    // The panel reaches only the cards' scratch folders.
    const std::string scratch = app.state_root() + "/projects/p1/work/c1/_scratch";
    // Nothing in this test has made `projects/p1/work/c1` yet, so the call needs `recursive` to
    // create the parents as well. The write on the next line needs the folder.
    EXPECT_TRUE(app.call_as("panel", "plugin:fs|mkdir", {{"path", scratch}, {"options", {{"recursive", true}}}}).ok);
    // `write_file` takes its data as an array of byte values. 137 and 80 are the first two bytes
    // of a PNG file.
    EXPECT_TRUE(app.call_as("panel", "plugin:fs|write_file", {{"path", scratch + "/a.png"}, {"data", {137, 80}}}).ok);
    // The main window has just written this same file, so the path is inside its scope. Scopes are
    // kept per window: what `varnok_home` opened for the main window stays closed to the panel.
    expect_error(app.call_as("panel", "plugin:fs|write_file", {{"path", board}, {"data", {1}}}),
                 "forbidden path: " + board, "the panel outside the scratch folders");
    // Removing a folder that is not there, nor the one above it, has nothing to do.
    const std::string gone = app.state_root() + "/projects/p1/work/c9/_scratch";
    // Only the folder of `c1` was made, so both `_scratch` and its parent `c9` are missing here.
    // The answer is still ok, and a caller need not look first whether the folder exists.
    auto removed = app.call_as("panel", "plugin:fs|remove", {{"path", gone}, {"options", {{"recursive", true}}}});
    EXPECT_TRUE(removed.ok) << removed.error;
    app.call("plugin:process|exit", {{"code", 0}});
}

// allow_dir grants a repository's .git folder, not its siblings.
TEST(ShellBridge, AllowDirWidensTheScopeAtRunTime) {
    AppUnderTest app;
    const fs::path repo = fs::path(app.home()) / "work" / "repo";
    fs::create_directories(repo / ".git" / "refs");
    testing::write_file(repo / ".git" / "HEAD", "ref: refs/heads/main\n");
    testing::write_file(repo / "README", "hello\n");
    const std::string head = (repo / ".git" / "HEAD").string();
    // The repository lies under the home directory, and that alone gives no access. The same read
    // succeeds after the grant.
    expect_error(app.call("plugin:fs|read_text_file", {{"path", head}}), "forbidden path: " + head, "before allow_dir");
    // The grant names the folder and reaches the files in it: `HEAD` is never granted by its own
    // path.
    ASSERT_TRUE(app.call("allow_dir", {{"path", (repo / ".git").string()}}).ok);
    auto read = app.call("plugin:fs|read_text_file", {{"path", head}});
    EXPECT_TRUE(read.ok) << read.error;
    EXPECT_EQ(read.value, "ref: refs/heads/main\n");
    // Only the start of the watch is checked, on the folder just granted; no change is made and no
    // event awaited.
    EXPECT_TRUE(app.call("plugin:fs|watch", {{"paths", {(repo / ".git").string()}},
                                            {"options", {{"delayMs", 50}, {"recursive", true}}},
                                            {"onEvent", 1}})
                    .ok);
    // `README` was written above, so the refusal cannot come from a missing file.
    const std::string readme = (repo / "README").string();
    expect_error(app.call("plugin:fs|read_text_file", {{"path", readme}}), "forbidden path: " + readme,
                 "a sibling of the granted folder");
    app.call("plugin:process|exit", {{"code", 0}});
}

// Appends go through an open file; the event-log tail reads only what was appended.
TEST(ShellBridge, OpenFilesAppendAndReadFromAnOffset) {
    AppUnderTest app;
    ASSERT_TRUE(app.call("varnok_home").ok);
    const std::string log = app.state_root() + "/events.jsonl";
    // `create` makes the log, which does not exist yet, and `append` puts each write at the end,
    // so the loop needs no seek. The reply's value is the handle that later calls pass as `rid`.
    auto appender = app.call("plugin:fs|open", {{"path", log}, {"options", {{"append", true}, {"create", true}}}});
    ASSERT_TRUE(appender.ok) << appender.error;
    for (const char* line : {"{\"a\":1}\n", "{\"b\":2}\n"}) {
        Json bytes = Json::array();
        // `unsigned char` keeps each number within 0 to 255; a plain `char` may be negative for
        // bytes above 127. The first line becomes 8 numbers, starting with 123 for the brace.
        for (unsigned char c : std::string(line)) bytes.push_back(c);
        EXPECT_TRUE(app.call("plugin:fs|write", {{"rid", appender.value}, {"data", bytes}}).ok);
    }
    EXPECT_TRUE(app.call("plugin:resources|close", {{"rid", appender.value}}).ok);

    auto reader = app.call("plugin:fs|open", {{"path", log}, {"options", {{"read", true}}}});
    ASSERT_TRUE(reader.ok) << reader.error;
    // `whence` 0 counts from the start of the file. The first line is 8 bytes with its newline, so
    // offset 8 is where the second begins. The seek answers the new position.
    EXPECT_EQ(app.call("plugin:fs|seek", {{"rid", reader.value}, {"offset", 8}, {"whence", 0}}).value, 8);
    // Only 8 bytes are left after the seek. Asking for 100 gives those 8, neither an error nor
    // padding.
    auto tail = app.call("plugin:fs|read", {{"rid", reader.value}, {"len", 100}});
    ASSERT_TRUE(tail.ok) << tail.error;
    std::string text;
    for (const auto& byte : tail.value) text += static_cast<char>(byte.get<int>());
    EXPECT_EQ(text, "{\"b\":2}\n");
    // A handle belongs to the window that opened it.
    expect_error(app.call_as("panel", "plugin:fs|write", {{"rid", reader.value}, {"data", {1}}}),
                 "resource id " + reader.value.dump() + " is invalid", "another window's handle");
    app.call("plugin:process|exit", {{"code", 0}});
}

// A folder's listing gives each file's size, so the event logs that grew are known from one call.
TEST(ShellBridge, AFolderListingGivesEachFilesSize) {
    AppUnderTest app;
    ASSERT_TRUE(app.call("varnok_home").ok);
    const fs::path events = fs::path(app.state_root()) / "events";
    fs::create_directories(events / "folder");
    testing::write_file(events / "c1.jsonl", "{\"a\":1}\n");
    testing::write_file(events / "c2.jsonl", "");
    // The link's own size would be the length of the path it holds. The expected 8 is the size of
    // `c1.jsonl`, so the listing has to follow the link.
    fs::create_symlink(events / "c1.jsonl", events / "link.jsonl");
    auto listed = app.call("plugin:fs|read_dir", {{"path", events.string()}});
    ASSERT_TRUE(listed.ok) << listed.error;
    std::map<std::string, Json> sizes;
    // Keyed by name, so the order in which the folder is listed does not matter.
    for (const auto& entry : listed.value) sizes[entry["name"]] = entry["size"];
    // The whole map is compared, so a missing or an extra entry fails too. The folder is listed
    // with size 0, not with what the file system reports for it.
    EXPECT_EQ(sizes, (std::map<std::string, Json>{{"c1.jsonl", 8}, {"c2.jsonl", 0}, {"folder", 0}, {"link.jsonl", 8}}));
    app.call("plugin:process|exit", {{"code", 0}});
}

TEST(ShellBridge, PathFacilityAnswers) {
    AppUnderTest app;
    // The answers come from the text of the paths; the test creates none of them. In the first row
    // "/a/b", "../c" and "d.json" join to "/a/b/../c/d.json", and ".." takes "b" away, leaving
    // "/a/c/d.json".
    const struct {
        const char* command;
        Json args;
        Json answer;
    } cases[] = {
        {"plugin:path|join", {{"paths", {"/a/b", "../c", "d.json"}}}, "/a/c/d.json"},
        {"plugin:path|resolve_directory", {{"directory", "home"}}, app.home()},
        {"plugin:path|resolve_directory", {{"directory", "home"}, {"path", ".claude/projects"}},
         app.home() + "/.claude/projects"},
        {"plugin:path|basename", {{"path", "/a/board.json"}}, "board.json"},
        {"plugin:path|basename", {{"path", "/a/board.json"}, {"ext", ".json"}}, "board"},
        {"plugin:path|dirname", {{"path", "/a/board.json"}}, "/a"},
        {"plugin:path|extname", {{"path", "/a/board.json"}}, "json"},
        {"plugin:path|is_absolute", {{"path", "a/b"}}, false},
        {"plugin:path|normalize", {{"path", "/a/./b/../c"}}, "/a/c"},
    };
    for (const auto& test : cases) {
        auto reply = app.call(test.command, test.args);
        EXPECT_TRUE(reply.ok) << test.command << " " << reply.error;
        // Compared as JSON, so the type counts as well: `is_absolute` has to answer the boolean
        // false, not a string.
        EXPECT_EQ(reply.value, test.answer) << test.command << " " << test.args.dump();
    }
    expect_error(app.call("plugin:path|resolve_directory", {{"directory", "desktop"}}), "unknown path: desktop",
                 "a folder the pages do not use");
    EXPECT_TRUE(app.call_as("panel", "plugin:path|join", {{"paths", {"/a", "b"}}}).ok);
    app.call("plugin:process|exit", {{"code", 0}});
}

// Restarting runs the executable again inside the same process: the old instance's
// connection ends without an answer and the new one keeps running with its marker.
TEST(ShellBridge, RestartRunsTheAppAgainInItsOwnProcess) {
    AppUnderTest app;
    // The marker is named by process id. Running the executable again in the same process keeps
    // the id, so one path serves before and after the restart.
    const fs::path marker = fs::path(app.state_root()) / "running" / std::to_string(app.pid());
    ASSERT_TRUE(app.call("owns_agents").ok);
    // No answer is expected, so the call lasts its whole timeout; 3 s keeps that short.
    auto reply = app.call("plugin:process|restart", Json::object(), 3s);
    EXPECT_EQ(reply.error, "no reply to plugin:process|restart");
    // The new image writes its marker once it is up, which takes a while on a busy machine.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    // Three things end the wait: the marker appears, 20 s pass, or the process ends. The last
    // saves waiting out the deadline for an app that is gone.
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < give_up && !app.wait_exit(0ms)) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_TRUE(fs::exists(marker));
    // No exit status yet: the process that was started at first still runs after the restart.
    EXPECT_FALSE(app.wait_exit(0ms).has_value());
}

}  // namespace
}  // namespace varnok::shell
