// Command windows and terminal views through the test bridge.

#include "host_fixture.hpp"
#include "support/process_tree.hpp"

#include <gmock/gmock.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace varnok::testing {
namespace {

using ::testing::HasSubstr;

// Extraction stops at the first token that is not a number or at the end, and a missing file gives
// an empty list, so callers can poll the size before the process has written its pid.
std::vector<pid_t> read_pids(const std::string& path) {
    std::vector<pid_t> pids;
    std::ifstream file(path);
    for (pid_t pid; file >> pid;) pids.push_back(pid);
    return pids;
}

// Builds the `at` target in its window form. The other form in these tests is `{"run": {"id":
// ...}}`, which names one run by its id.
Json window_at(const std::string& name) { return {{"window", {{"window", name}, {"card", nullptr}}}}; }

// The command runs in the records directory, so a relative file such as `go` is one the test can
// create there. A started window answers null, a failed start answers its text as the value with
// `ok` still true, and a refused name comes back in `error`.
Reply open_window(HostApp& host, const std::string& name, const std::string& command) {
    return host.call("open_window", {{"window", name}, {"cwd", host.records()}, {"env", Json::object()},
                                     {"command", command}});
}

// Waits until the window's process has ended and answers its status.
Json ended_status(HostApp& host, const std::string& name) {
    Json status;
    // Each poll on a running window may set a watch, so polling goes to a `probe` log of its own
    // and leaves the logs the tests check untouched. An absent window answers null, hence the
    // object check. After a timeout the last status is returned and the caller's expectations have
    // to catch it.
    eventually([&] {
        status = host.call("watch_window", {{"window", name}, {"project", project_id}, {"log", "probe"}}).value;
        return status.is_object() && status["dead"] == true;
    });
    return status;
}

TEST(CommandWindows, AFinishedWindowStaysWithItsStatusAndOutput) {
    HostApp host;
    // The explicit `\r` before the line feed lets the captures below show that line ends come back
    // as a plain `\n`.
    ASSERT_EQ(open_window(host, "build-c1", "printf 'a\\r\\nb\\n'; exit 0").value, nullptr);
    ended_status(host, "build-c1");
    // `ended_status` has already seen the end, so this call meets a finished run and must leave
    // the `runs` log empty.
    const Json status = host.call("watch_window", {{"window", "build-c1"}, {"project", project_id}, {"log", "runs"}}).value;
    EXPECT_EQ(status["dead"], true);
    EXPECT_THAT(status["id"].get<std::string>(), ::testing::MatchesRegex("[0-9]+-[0-9]+"));
    EXPECT_EQ(status["status"], "0");
    EXPECT_EQ(host.card_log("runs"), "");  // reported ended, so no watch was set
    EXPECT_EQ(host.call("list_windows").value, Json::parse(R"(["build-c1"])"));
    // No agent was started for card `nobody`, so the window name alone has to make this true.
    EXPECT_EQ(host.call("has_window", {{"window", "build-c1"}, {"card", "nobody"}}).value, true);
    EXPECT_EQ(host.call("is_dead", {{"run", status["id"]}}).value, true);
    // The window name and the run id must lead to the same kept output.
    EXPECT_EQ(host.call("capture", {{"at", window_at("build-c1")}}).value, "a\nb\n");
    EXPECT_EQ(host.call("capture", {{"at", {{"run", {{"id", status["id"]}}}}}}).value, "a\nb\n");

    // Killing a finished run by its id drops its window from the list along with the output.
    // Capturing the absent window then answers empty text, not an error.
    ASSERT_TRUE(host.call("kill_window", {{"at", {{"run", {{"id", status["id"]}}}}}}).ok);
    EXPECT_EQ(host.call("list_windows").value, Json::array());
    EXPECT_EQ(host.call("capture", {{"at", window_at("build-c1")}}).value, "");
}

TEST(CommandWindows, CaptureCleansEscapesAndControls) {
    HostApp host;
    // The bars separate the cases: color codes go, a title goes whether BEL or ESC backslash ends
    // it, a tab stays while BEL goes, and the charset sequence `ESC ( B` goes without taking the
    // `z` with it.
    ASSERT_EQ(open_window(host, "esc",
                          "printf '\\033[31mred\\033[0m|\\033]0;title\\007x|\\033]0;t\\033\\\\y|\\t\\007|\\033(Bz\\n'")
                  .value,
              nullptr);
    ended_status(host, "esc");
    EXPECT_EQ(host.call("capture", {{"at", window_at("esc")}}).value, "red|x|y|\t|z\n");
}

TEST(CommandWindows, AWatchedWindowLogsItsEndOnceAndAKilledOneNever) {
    HostApp host;
    // The window ends once the test lets it, after the watch is set.
    ASSERT_EQ(open_window(host, "late", "until [ -e go ]; do sleep 0.05; done; exit 4").value, nullptr);
    // The shell is still waiting for `go`, so this watch is set on a live run: `dead` is false and
    // the status is empty.
    const Json watched = host.call("watch_window", {{"window", "late"}, {"project", project_id}, {"log", "runs"}}).value;
    EXPECT_EQ(watched["dead"], false);
    EXPECT_EQ(watched["status"], "");
    EXPECT_EQ(host.call("is_dead", {{"run", watched["id"]}}).value, false);
    // The window's shell polls for this file in its working directory and then exits with 4.
    write_file(host.records() + "/go", "");
    ASSERT_TRUE(eventually([&] { return !host.card_log("runs").empty(); }));
    // The whole log is parsed as one JSON value, so a second line already written would make the
    // parse fail.
    const Json line = Json::parse(host.card_log("runs"));
    EXPECT_EQ(line["varnok"], Json::parse(R"({"type":"died","window":"late","pane":")" +
                                          watched["id"].get<std::string>() + R"(","status":"4","signal":""})"));

    // This run is watched and then replaced by a window of the same name, and the replacement is
    // killed. Neither end may reach the `server` log.
    ASSERT_EQ(open_window(host, "server", "sleep 30").value, nullptr);
    host.call("watch_window", {{"window", "server"}, {"project", project_id}, {"log", "server"}});
    ASSERT_EQ(open_window(host, "server", "sleep 30").value, nullptr);  // replaces the first
    ASSERT_TRUE(host.call("kill_window", {{"at", window_at("server")}}).ok);
    // Absence cannot be polled for, so the test leaves time for a wrong entry to arrive.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(host.card_log("server"), "");
}

TEST(CommandWindows, ACursorQueryIsAnsweredAndKeptOutOfTheOutput) {
    HostApp host;
    // `ESC[6n` asks for the cursor position and the reply has the form `ESC[1;1R`. `read -d R`
    // stops at the R and `${answer#?}` drops the escape, which leaves `[1;1`. With echo off, the
    // reply is not printed back into the output. The expected position is 1;1 even though `q` came
    // before the query.
    ASSERT_EQ(open_window(host, "ask", "stty -echo; printf 'q\\033[6n|'; IFS= read -r -d R answer; "
                                       "printf 'answer %s\\n' \"${answer#?}\"").value,
              nullptr);
    ended_status(host, "ask");
    EXPECT_EQ(host.call("capture", {{"at", window_at("ask")}}).value, "q|answer [1;1\n");
}

TEST(CommandWindows, RefusalsAndAbsentTargets) {
    HostApp host;
    EXPECT_EQ(open_window(host, "../x", "true").error, "not a window name: ../x");
    // A run id is two numbers with one dash: `12-x` fails on its second part and `1-2-3` has a
    // part too many.
    EXPECT_EQ(host.call("kill_window", {{"at", {{"run", {{"id", "12-x"}}}}}}).error, "not a run id: 12-x");
    EXPECT_EQ(host.call("capture", {{"at", {{"run", {{"id", "1-2-3"}}}}}}).error, "not a run id: 1-2-3");
    EXPECT_EQ(host.call("capture", {{"at", window_at("none")}}).value, "");
    // An absent window answers null, yet the bad log name on the next call is refused all the
    // same, so that check does not depend on the window existing.
    EXPECT_EQ(host.call("watch_window", {{"window", "none"}, {"project", project_id}, {"log", "r"}}).value, nullptr);
    EXPECT_EQ(host.call("watch_window", {{"window", "none"}, {"project", project_id}, {"log", "../x"}}).error,
              "not a log name: ../x");
    EXPECT_EQ(host.call("has_window").error, "no card and no window to ask about");
    // Unlike `kill_window` and `capture`, `is_dead` answers false for a malformed id and gives no
    // error.
    EXPECT_EQ(host.call("is_dead", {{"run", "not-a-run"}}).value, false);
    // `tab` is not a known kind of target, so the call fails while its arguments are read.
    EXPECT_THAT(host.call("kill_window", {{"at", {{"tab", {{"id", "1-1"}}}}}}).error,
                HasSubstr("invalid args `at` for command `kill_window`"));
    EXPECT_EQ(host.call("pty_open", {{"id", "v"}, {"cols", 80}, {"rows", 24}}).error, "no session to attach to");
    EXPECT_EQ(host.call("pty_open", {{"id", "v"}, {"window", "none"}, {"cols", 80}, {"rows", 24}}).error,
              "no window: none");
    EXPECT_EQ(host.call("pty_write", {{"id", "v"}, {"data", "x"}}).error, "no such pty");
}

// A descriptor limit that leaves the process `headroom` free descriptor
// numbers: the limit bounds the numbers, and the table may have holes.
rlim_t limit_leaving(pid_t pid, rlim_t headroom) {
    std::set<rlim_t> open;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        // Entries of `/proc/<pid>/fd` are named after the descriptor numbers in use.
        open.insert(std::stoul(entry.path().filename().string()));
    }
    // With 0, 1, 2 and 5 open and a headroom of 2, numbers 3 and 4 are counted as free, 5 is
    // skipped, and 6 is returned. A limit of 6 then allows exactly 3 and 4. A headroom of 0
    // returns 3, the first free number.
    rlim_t number = 0;
    for (rlim_t free = 0;; ++number) {
        if (open.contains(number)) continue;
        if (free++ == headroom) return number;
    }
}

// With the app short of descriptors, a start either fails and leaves nothing
// running, or runs and is tracked, so kill_window reaches it.
TEST(CommandWindows, AStartShortOfDescriptorsFailsWholeOrRunsTracked) {
    HostApp host;
    // A first answer means the app has finished starting: its own start-up
    // must not meet the tight limit.
    ASSERT_TRUE(host.call("has_window", {{"window", "none"}}).ok);
    const pid_t app = host.app().pid();
    rlimit original{};
    ASSERT_EQ(prlimit(app, RLIMIT_NOFILE, nullptr, &original), 0);
    bool saw_failure = false;
    // Going up one descriptor at a time makes the shortage strike at different points of the
    // start.
    for (rlim_t headroom = 0; headroom <= 16; ++headroom) {
        const std::string name = "w" + std::to_string(headroom);
        const std::string marker = host.records() + "/" + name;
        // Only the soft limit is lowered. Keeping the hard limit lets the original be restored
        // without extra rights.
        const rlimit tight{limit_leaving(app, headroom), original.rlim_max};
        ASSERT_EQ(prlimit(app, RLIMIT_NOFILE, &tight, nullptr), 0);
        // `exec` keeps the shell's pid, so the number in the marker is that of the `sleep` process
        // itself.
        const Reply reply = open_window(host, name, "echo $$ > " + marker + "; exec sleep 30");
        // The limit is lifted before anything is checked, since the calls that follow need
        // descriptors in the app too.
        ASSERT_EQ(prlimit(app, RLIMIT_NOFILE, &original, nullptr), 0);
        ASSERT_TRUE(reply.ok) << reply.error;
        const bool started = reply.value.is_null();
        // The reply and the app's own record must agree: a window is known exactly when the start
        // answered null.
        EXPECT_EQ(host.call("has_window", {{"window", name}}).value, started) << name << ": " << reply.value;
        if (started) {
            ASSERT_TRUE(eventually([&] { return read_pids(marker).size() == 1; })) << name;
            const pid_t line = read_pids(marker).front();
            ASSERT_TRUE(host.call("kill_window", {{"at", window_at(name)}}).ok);
            // Signal 0 delivers nothing and just probes the pid, so a nonzero result here means
            // that the process is gone.
            EXPECT_TRUE(eventually([&] { return kill(line, 0) != 0; }, std::chrono::seconds(3))) << name;
        } else {
            saw_failure = true;
            EXPECT_THAT(reply.value.get<std::string>(), HasSubstr("failed:")) << name;
            // A shell left running by a failed start gets time to write its marker, which would
            // expose it.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_FALSE(std::filesystem::exists(marker)) << name << ": " << reply.value;
        }
        // Whichever way the start went, the app must have no child processes left before the next
        // round.
        EXPECT_TRUE(eventually([&] { return descendants(app).empty(); }, std::chrono::seconds(3))) << name;
    }
    EXPECT_TRUE(saw_failure);  // the shortage was reached
}

TEST(TerminalViews, AViewReplaysThenStreamsAndTypes) {
    HostApp host;
    ASSERT_EQ(open_window(host, "shell", "echo first; exec cat").value, nullptr);
    // Waiting until the output is recorded guarantees that the view opened next has something to
    // replay.
    ASSERT_TRUE(eventually([&] {
        return host.call("capture", {{"at", window_at("shell")}}).value.get<std::string>().find("first") !=
               std::string::npos;
    }));
    ASSERT_TRUE(host.call("pty_open", {{"id", "v1"}, {"window", "shell"}, {"cols", 100}, {"rows", 30}}).ok);
    auto replay = host.app().wait_event("pty:v1");
    ASSERT_TRUE(replay);
    // A view gets the terminal's own line ends, `\r\n`, where `capture` answers `\n`.
    EXPECT_EQ(*replay, "first\r\n");
    ASSERT_TRUE(host.call("pty_write", {{"id", "v1"}, {"data", "typed\r"}}).ok);
    std::string live;
    ASSERT_TRUE(eventually([&] {
        // Output may arrive split at any point, so chunks are joined before the search.
        if (auto chunk = host.app().wait_event("pty:v1", std::chrono::milliseconds(50))) live += *chunk;
        return live.find("typed\r\ntyped\r\n") != std::string::npos;  // the echo, then cat's copy
    }));
    EXPECT_TRUE(host.call("pty_resize", {{"id", "v1"}, {"cols", 120}, {"rows", 40}}).ok);
    EXPECT_TRUE(host.call("pty_close", {{"id", "v1"}}).ok);
    EXPECT_EQ(host.call("pty_close", {{"id", "v1"}}).error, "no such pty");
}

TEST(TerminalViews, TwoViewsOfOneIdGetEveryChunkAndOneCloseEndsBoth) {
    HostApp host;
    ASSERT_EQ(open_window(host, "cat", "stty -echo; echo ready; exec cat").value, nullptr);
    ASSERT_TRUE(eventually([&] { return host.call("capture", {{"at", window_at("cat")}}).value == "ready\n"; }));
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(host.call("pty_open", {{"id", "twin"}, {"window", "cat"}, {"cols", 80}, {"rows", 24}}).ok);
        // Both replays are consumed here, so `live` below holds just what comes after them.
        ASSERT_TRUE(host.app().wait_event("pty:twin"));  // the replay
    }
    ASSERT_TRUE(host.call("pty_write", {{"id", "twin"}, {"data", "once\r"}}).ok);
    std::string live;
    EXPECT_TRUE(eventually([&] {
        if (auto chunk = host.app().wait_event("pty:twin", std::chrono::milliseconds(50))) live += *chunk;
        // Echo is off, so `cat` prints the line once. The text appears twice because both views
        // deliver it under the same event name.
        return live == "once\r\nonce\r\n";
    }));
    ASSERT_TRUE(host.call("pty_close", {{"id", "twin"}}).ok);
    EXPECT_EQ(host.call("pty_write", {{"id", "twin"}, {"data", "again\r"}}).error, "no such pty");
    // A fresh view proves that output still flows: its replay is dropped, the next event shows
    // that `more` arrived, and `twin` must stay silent meanwhile.
    ASSERT_TRUE(host.call("pty_open", {{"id", "other"}, {"window", "cat"}, {"cols", 80}, {"rows", 24}}).ok);
    host.app().wait_event("pty:other");
    ASSERT_TRUE(host.call("pty_write", {{"id", "other"}, {"data", "more\r"}}).ok);
    ASSERT_TRUE(host.app().wait_event("pty:other"));
    EXPECT_FALSE(host.app().wait_event("pty:twin", std::chrono::milliseconds(200)));
}

TEST(TerminalViews, AViewOpenedOnAFullScreenStreamIsNotBlank) {
    HostApp host;
    // 300 KiB of cursor moves and colored text, without a single line feed.
    ASSERT_EQ(open_window(host, "tui",
                          "for i in $(seq 12000); do printf '\\033[2;1H\\033[1;32mfr\\303\\251me %05d\\033[0m' $i; done")
                  .value,
              nullptr);
    // The program has to be done before the view opens, or the replay might not end with frame
    // 12000.
    ended_status(host, "tui");
    ASSERT_TRUE(host.call("pty_open", {{"id", "late"}, {"window", "tui"}, {"cols", 80}, {"rows", 24}}).ok);
    const std::string replay = host.app().wait_event("pty:late").value_or("").get<std::string>();
    // A frame is 6 + 7 + 12 + 4 = 29 bytes, so 12000 of them make 348,000. That exceeds the
    // 262,144 ceiling, so the replay has to begin somewhere inside the stream.
    EXPECT_GT(replay.size(), 200'000u);
    EXPECT_LE(replay.size(), 262'144u);
    // It starts with a whole sequence or inside the text between two.
    const std::string before_first_escape = replay.substr(0, replay.find('\x1b'));
    // A cut inside a sequence would leave a tail such as `1;32m` in front, and the frame text
    // itself contains neither of these characters.
    EXPECT_EQ(before_first_escape.find_first_of("[;"), std::string::npos) << replay.substr(0, 20);
    // Bytes of the form 10xxxxxx continue a UTF-8 character. A cut inside `\xc3\xa9` would start
    // the replay with `\xa9`, and `0xA9 & 0xC0` is `0x80`.
    EXPECT_NE(static_cast<unsigned char>(replay[0]) & 0xC0, 0x80);
    EXPECT_THAT(replay, ::testing::EndsWith("fr\xc3\xa9me 12000\x1b[0m"));
    EXPECT_EQ(replay.find("\xef\xbf\xbd"), std::string::npos);  // no character cut in half
}

TEST(TerminalViews, WritesNeverBlockWhetherTheProgramStoppedReadingOrEnded) {
    HostApp host;
    // It lives through the writes however slow the machine: an ended program's writes are taken.
    ASSERT_EQ(open_window(host, "deaf", "stty raw -echo; echo raw; sleep 900").value, nullptr);
    // `raw` is printed after `stty`, so seeing it means the terminal mode is already set.
    ASSERT_TRUE(eventually([&] {
        return host.call("capture", {{"at", window_at("deaf")}}).value.get<std::string>().find("raw") !=
               std::string::npos;
    }));
    ASSERT_EQ(open_window(host, "gone", "exit 0").value, nullptr);
    ended_status(host, "gone");
    ASSERT_TRUE(host.call("pty_open", {{"id", "deaf"}, {"window", "deaf"}, {"cols", 80}, {"rows", 24}}).ok);
    ASSERT_TRUE(host.call("pty_open", {{"id", "gone"}, {"window", "gone"}, {"cols", 80}, {"rows", 24}}).ok);
    // Forty blocks of 64 KiB offer 2.5 MiB to each window, enough that input nobody reads must be
    // refused at some point.
    const std::string block(64 * 1024, 'x');
    std::string refusal;
    for (int i = 0; i < 40; ++i) {
        // Writes to the ended program must be accepted throughout, while those to the one that
        // does not read may start to fail.
        EXPECT_TRUE(host.call("pty_write", {{"id", "gone"}, {"data", block}}).ok);
        auto reply = host.call("pty_write", {{"id", "deaf"}, {"data", block}});
        if (!reply.ok) refusal = reply.error;
    }
    // What a program that never reads is sent stays bounded.
    EXPECT_EQ(refusal, "the terminal is not reading its input");
    // Refusing input must not cost the window its life.
    EXPECT_EQ(host.call("has_window", {{"window", "deaf"}}).value, true);
}

TEST(Keepers, NothingOfAnyPaneSurvivesTheAppKilledBySigkill) {
    HostApp host;
    const std::string pids = host.records() + "/pids";
    // A child in its own session and a double-forked grandchild.
    const std::string escapees = "setsid sh -c 'echo $$ >> " + pids + "; exec sleep 60' & "
                                 "(sh -c 'echo $$ >> " + pids + "; exec sleep 60' &) ; exec sleep 60";
    ASSERT_EQ(open_window(host, "leaks", escapees).value, nullptr);
    ASSERT_TRUE(host.start_agent("c1", "claude").ok);
    ASSERT_TRUE(host.wait_agent_ready("c1"));
    // Both escapees must have recorded their pids before the app is killed, or the check below
    // would miss one.
    ASSERT_TRUE(eventually([&] { return read_pids(pids).size() == 2; }));
    auto watched = read_pids(pids);
    // The agent's pid joins the list, so a command window and an agent are both covered.
    watched.push_back(host.agent_record("c1")["pid"].get<pid_t>());

    // SIGKILL cannot be caught, so no cleanup code in the app itself gets to run.
    host.app().send_signal(SIGKILL);
    host.app().wait_exit();
    EXPECT_TRUE(eventually([&] {
        for (pid_t pid : watched) {
            if (kill(pid, 0) == 0) return false;
        }
        return true;
    }, std::chrono::seconds(3)));
    // A second app on the same slot directory must count no agents, so the slot of the killed
    // app's agent no longer counts as taken.
    HostApp other(host.slot_dir());
    EXPECT_EQ(other.call("machine_agents").value, 0);
}

}  // namespace
}  // namespace varnok::testing
