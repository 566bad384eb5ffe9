// The agent processes with piped streams: their command lines, refusals,
// events, input and kills, driven through the test bridge with fake agents.

#include "fake_programs.hpp"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <functional>
#include <thread>

namespace varnok::testing {
namespace {

using Strings = std::vector<std::string>;

// What a request says about its turn. `turns_running` gives the same object back while the turn
// runs, so tests compare against this function's result.
Json turn(const std::string& card = "c1", const std::string& action = "review") {
    return Json{{"card", card}, {"action", action}};
}

// A valid `claude_action` request in which a test changes only what it is about. `KID` repeats the
// id, and tests look up a fake's records by that name.
Json claude_action_args(const std::string& kid, Json overrides = Json::object()) {
    Json args{{"id", kid},       {"cwd", "/tmp"}, {"env", Json{{"KID", kid}}}, {"mcp", "/m/mcp.json"},
              {"prompt", "hi"}, {"allow", Json::array()}, {"model", nullptr}, {"turn", turn()}};
    // `update` replaces a top-level key whole and does not merge inside it. An override of `env`
    // therefore drops the `KID` set above, which is why tests that pass their own `env` write
    // `KID` again.
    args.update(overrides);
    return args;
}

// The events of one kid, and the "turns" events among them, in arrival order.
Strings kid_events(const AppUnderTest& app, const std::string& kid) {
    Strings seen;
    for (const auto& event : app.events()) {
        // A "turns" event names no kid, so those of other kids count here too. The next branch
        // matches by prefix to catch the plain, `:err` and `:exit` events together; an id "k1"
        // would also match "k10", so ids within one test must not begin alike.
        if (event.name == "turns") seen.push_back("turns");
        else if (event.name.starts_with("claude:" + kid)) seen.push_back(event.name + " " + event.payload.dump());
    }
    return seen;
}

class AgentProcesses : public ::testing::Test {
protected:
    // GoogleTest builds the fixture anew for each test, so records do not carry over. As a member
    // it also outlives the `AppUnderTest` that a test body makes from its options.
    FakePrograms fakes{"claude", "codex"};
};

TEST_F(AgentProcesses, ClaudeActionRunsWithItsArgumentsAndReportsLinesTurnsAndExitInOrder) {
    AppUnderTest app(fakes.app_options());
    // The prompt begins with a dash, so on the command line it could be taken for an option. The
    // script writes "a" with a carriage return and newline, then "b" without any line end, then
    // one line to stderr, and exits with 3.
    auto reply = app.call("claude_action", claude_action_args("k1", {{"prompt", "-rf everything"},
                                                                     {"model", "opus"},
                                                                     {"allow", Strings{"Bash(ls)", "Edit"}},
                                                                     {"env", {{"KID", "k1"}, {"FAKE_DO", "printf 'a\\r\\nb'; echo oops >&2; exit 3"}}}}));
    ASSERT_TRUE(reply.ok) << reply.error;
    // The exit event is the kid's last, so once it is here the list read below is complete.
    ASSERT_TRUE(app.wait_event("claude:k1:exit"));

    // The prompt is nowhere in the list: `-p` stands without a value. The caller's tool patterns
    // follow the fixed `mcp__varnok__*` and do not replace it.
    EXPECT_EQ(*fakes.arguments("claude", "k1"),
              (Strings{"--permission-mode", "acceptEdits", "--output-format", "stream-json", "--verbose",
                       "--setting-sources", "user", "--strict-mcp-config", "--mcp-config", "/m/mcp.json", "--model",
                       "opus", "-p", "--allowedTools", "mcp__varnok__*",
                       "Bash(ls)", "Edit"}));
    auto events = kid_events(app, "k1");
    EXPECT_EQ(events.front(), "turns");
    EXPECT_EQ(events.back(), R"(claude:k1:exit {"code":3,"error":null})");
    // The turn's end is announced before the kid's exit, so a page that hears of the exit already
    // knows the turn is over.
    EXPECT_EQ(events[events.size() - 2], "turns");
    // Cuts off the first "turns" and the last two events, "turns" and the exit. Of the six events
    // here, the three output lines remain.
    Strings lines(events.begin() + 1, events.end() - 2);
    std::sort(lines.begin(), lines.end());  // the two streams interleave as they are read
    // The carriage return is gone from "a", and "b" is reported although no newline ended it. The
    // `:err` line sorts last because a space comes before a colon.
    EXPECT_EQ(lines, (Strings{R"(claude:k1 "a")", R"(claude:k1 "b")", R"(claude:k1:err "oops")"}));
    EXPECT_EQ(app.call("turns_running").value, Json::array());
}

// A command line holds at most 128 KiB of one argument: a longer prompt as an argument never started.
TEST_F(AgentProcesses, ClaudeActionTakesItsWholePromptOnItsInput) {
    AppUnderTest app(fakes.app_options());
    const std::string prompt = "-rf " + std::string(200 * 1024, 'x') + "\nthe end";
    // `cat` ends only at the end of its input. The exit event awaited below therefore also shows
    // that the app closes the input after the prompt.
    auto reply = app.call("claude_action", claude_action_args("long", {{"prompt", prompt},
                                                                       {"env", {{"KID", "long"}, {"FAKE_DO", "cat > \"$FAKE_RECORD/stdin\""}}}}));
    ASSERT_TRUE(reply.ok) << reply.error;
    ASSERT_TRUE(app.wait_event("claude:long:exit"));
    // With no patterns allowed by the caller, the fixed one ends the command line and no prompt
    // follows it.
    EXPECT_EQ(fakes.arguments("claude", "long")->back(), "mcp__varnok__*");
    EXPECT_EQ(read_file(fakes.record_dir() + "/stdin"), prompt);
    EXPECT_EQ(kid_events(app, "long").back(), R"(claude:long:exit {"code":0,"error":null})");
}

TEST_F(AgentProcesses, RefusedValuesStartNothing) {
    AppUnderTest app(fakes.app_options());
    struct Case {
        std::string command;
        Json args;
        std::string error;
    };
    const Json base_env{{"KID", "r"}};
    // The cases cover several commands and kinds of value. Values such as "-x" or "--debug" would
    // read as options on an agent's command line; "1BAD" and "b-c" are no variable names because
    // of the leading digit and the dash.
    const std::vector<Case> cases = {
        {"claude_action", claude_action_args("r", {{"model", "-x"}}), "not a model: -x"},
        {"claude_action", claude_action_args("r", {{"allow", Strings{""}}}), "not a tool pattern: "},
        {"claude_action", claude_action_args("r", {{"mcp", "--debug"}}), "not a mcp config path: --debug"},
        {"claude_action", claude_action_args("r", {{"env", {{"KID", "r"}, {"1BAD", "x"}}}}),
         "not an environment variable name: 1BAD"},
        {"claude_action", claude_action_args("a b"), "not an agent process id: a b"},
        {"codex_action",
         {{"id", "r"}, {"cwd", "/tmp"}, {"env", base_env}, {"home", ""}, {"prompt", "p"}, {"turn", turn()}},
         "not a codex home: "},
        {"codex_action",
         {{"id", "r"}, {"cwd", "/tmp"}, {"env", {{"b-c", "1"}, {"A", "2"}}}, {"home", "-h"}, {"prompt", "p"},
          {"turn", turn()}},
         "not an environment variable name: b-c"},
        {"claude_assistant",
         {{"id", "r"}, {"cwd", "/tmp"}, {"env", base_env}, {"settings", "s"}, {"instructions", "i"}, {"mcp", "m"},
          {"resume", ""}},
         "not a session id: "},
        {"codex_assistant",
         {{"id", "r"}, {"cwd", "/tmp"}, {"env", base_env}, {"others", Strings{"-w"}}, {"prompt", "p"}},
         "not a worktree path: -w"},
        {"codex_assistant",
         {{"id", "r"}, {"cwd", "/tmp"}, {"env", base_env}, {"others", Strings{}}, {"prompt", "p"}, {"resume", ""}},
         "not a session id: "},
    };
    for (const auto& c : cases) {
        auto reply = app.call(c.command, c.args);
        EXPECT_FALSE(reply.ok) << c.command << " " << c.args.dump();
        // The message ends with the refused value itself, which tells the caller which of its
        // arguments was wrong.
        EXPECT_EQ(reply.error, c.error) << c.command << " " << c.args.dump();
    }
    // The 200 ms give a fake that was started after all the time to leave its record. By the next
    // line that time has passed for codex as well, so that check need not wait.
    EXPECT_FALSE(fakes.arguments("claude", "r", 200ms));
    EXPECT_FALSE(fakes.arguments("codex", "r", 0ms));
}

TEST_F(AgentProcesses, CodexActionGetsSortedOverridesOfItsOwnVariablesItsHomeAndItsPromptOnInput) {
    AppUnderTest app(fakes.app_options({{"OPENAI_API_KEY", "secret"}}));
    // The turn is given here as an array of card and action, where `turn()` builds an object: the
    // command takes both forms.
    auto reply = app.call("codex_action", {{"id", "k2"},
                                           {"cwd", "/tmp"},
                                           {"env", {{"KID", "k2"}, {"VARNOK_TASK", "c9"}, {"VARNOK_EVENTS", "x\"y"},
                                                    {"API_TOKEN", "project token"},
                                                    {"FAKE_DO", "cat > \"$FAKE_RECORD/stdin\""}}},
                                           {"home", "/h/codex-action"},
                                           {"prompt", "do the thing"},
                                           {"model", ""},
                                           {"turn", Json::array({"c9", "act"})}});
    ASSERT_TRUE(reply.ok) << reply.error;
    // Events of codex kids carry the "claude:" prefix too.
    ASSERT_TRUE(app.wait_event("claude:k2:exit"));
    const auto args = *fakes.arguments("codex", "k2");
    // Only Varnok's own variables go on the command line; the project's reach the turn through its environment.
    const Strings expected{"exec", "--json", "--sandbox", "workspace-write", "-c",
                           R"(mcp_servers.varnok.env.VARNOK_EVENTS="x\"y")", "-c", R"(mcp_servers.varnok.env.VARNOK_TASK="c9")"};
    // The request sets `VARNOK_TASK` first, yet `VARNOK_EVENTS` comes first here: the overrides
    // are in order of name. The value x"y is written as a quoted string with its quote escaped,
    // while the environment, checked next, holds it raw.
    EXPECT_EQ(args, expected);
    EXPECT_EQ(fakes.environment_value("codex", "k2", "VARNOK_EVENTS"), "x\"y");
    EXPECT_EQ(fakes.environment_value("codex", "k2", "API_TOKEN"), "project token");
    EXPECT_EQ(fakes.environment_value("codex", "k2", "CODEX_HOME"), "/h/codex-action");
    EXPECT_EQ(fakes.environment_value("codex", "k2", "OPENAI_API_KEY"), "");  // passLevers is off
    EXPECT_EQ(read_file(fakes.record_dir() + "/stdin"), "do the thing");
    // The kid has exited, so its id is unknown by now. A kid still running without open input gets
    // a different answer, "that session takes no input".
    EXPECT_EQ(app.call("claude_write", {{"id", "k2"}, {"data", "x"}}).error, "no such session");
}

TEST_F(AgentProcesses, CredentialsPassWhenTheSettingSaysSo) {
    AppUnderTest app(fakes.app_options({{"ANTHROPIC_API_KEY", "key"}, {"OPENAI_BASE_URL", "http://gateway/v1"}}));
    // The setting has to be on disk before the first agent is started; nothing else tells the app
    // about it.
    write_file(app.state_root() + "/active.json", R"({"passLevers":true})");
    ASSERT_TRUE(app.call("claude_action", claude_action_args("k3")).ok);
    ASSERT_TRUE(app.wait_event("claude:k3:exit"));
    EXPECT_EQ(fakes.environment_value("claude", "k3", "ANTHROPIC_API_KEY"), "key");
    // The app was given no such variable, so the agent has none either: passing credentials on
    // does not invent missing ones.
    EXPECT_EQ(fakes.environment_value("claude", "k3", "ANTHROPIC_BASE_URL"), std::nullopt);

    // Codex takes a passed provider address only as configuration, right after its subcommand.
    ASSERT_TRUE(app.call("codex_assistant", {{"id", "k4"}, {"cwd", "/tmp"}, {"env", {{"KID", "k4"}}},
                                             {"others", Strings{}}, {"prompt", "p"}}).ok);
    ASSERT_TRUE(app.wait_event("claude:k4:exit"));
    EXPECT_EQ(*fakes.arguments("codex", "k4"),
              (Strings{"exec", "-c", R"(openai_base_url="http://gateway/v1")", "--json", "--sandbox", "read-only"}));
    // The address is also left in the agent's environment, besides the `-c` override.
    EXPECT_EQ(fakes.environment_value("codex", "k4", "OPENAI_BASE_URL"), "http://gateway/v1");
}

TEST_F(AgentProcesses, ClaudeAssistantTakesWrittenInputAndIsNoTurn) {
    AppUnderTest app(fakes.app_options());
    // The script answers each line it reads and ends only when its input does. Unlike an action's,
    // this input has to stay open after the start.
    auto reply = app.call("claude_assistant", {{"id", "as"},
                                               {"cwd", "/tmp"},
                                               {"env", {{"KID", "as"}, {"FAKE_DO", "while read l; do echo \"got $l\"; done"}}},
                                               {"settings", "/s.json"},
                                               {"instructions", "/i.md"},
                                               {"mcp", "/m.json"},
                                               {"model", "sonnet"},
                                               {"resume", "sess-1"}});
    ASSERT_TRUE(reply.ok) << reply.error;
    // The kid is still running, so there is no exit event to wait for first; `arguments` itself
    // waits for the record.
    EXPECT_EQ(*fakes.arguments("claude", "as"),
              (Strings{"--print", "--verbose", "--output-format", "stream-json", "--input-format", "stream-json",
                       "--include-partial-messages", "--settings", "/s.json", "--append-system-prompt-file", "/i.md",
                       "--mcp-config", "/m.json", "--model", "sonnet", "--resume", "sess-1"}));
    EXPECT_EQ(app.call("turns_running").value, Json::array());

    // The newline is part of the data: the script's `read` returns only once its line is complete.
    ASSERT_TRUE(app.call("claude_write", {{"id", "as"}, {"data", "hello\n"}}).ok);
    EXPECT_EQ(app.wait_event("claude:as"), Json("got hello"));
    ASSERT_TRUE(app.call("claude_kill", {{"id", "as"}}).ok);
    // A process ended by a signal has no exit code, so `code` is null, and being killed is not
    // reported as an error.
    EXPECT_EQ(app.wait_event("claude:as:exit"), (Json{{"code", nullptr}, {"error", nullptr}}));
    EXPECT_EQ(app.call("claude_write", {{"id", "as"}, {"data", "x"}}).error, "no such session");
    // Looks through all events of the run: an assistant neither starts nor ends a turn.
    for (const auto& event : app.events()) EXPECT_NE(event.name, "turns");
}

TEST_F(AgentProcesses, CodexAssistantArgumentsAndNoInputAfterItsPrompt) {
    AppUnderTest app(fakes.app_options());
    // `sleep 5` keeps the kid alive, so the write below meets a running session and is refused for
    // its closed input, not for an unknown id.
    auto reply = app.call("codex_assistant", {{"id", "cx"},
                                              {"cwd", "/tmp"},
                                              {"env", {{"KID", "cx"}, {"FAKE_DO", "sleep 5"}}},
                                              {"others", Strings{"/w/one", "/w/two"}},
                                              {"model", "gpt"},
                                              {"prompt", "p"},
                                              {"resume", "r1"}});
    ASSERT_TRUE(reply.ok) << reply.error;
    // The options stand before the `resume` subcommand, and the final "-" makes the agent read its
    // prompt from standard input.
    EXPECT_EQ(*fakes.arguments("codex", "cx"),
              (Strings{"exec", "--json", "--sandbox", "read-only", "--add-dir", "/w/one", "--add-dir", "/w/two",
                       "--model", "gpt", "resume", "r1", "-"}));
    EXPECT_EQ(app.call("claude_write", {{"id", "cx"}, {"data", "x"}}).error, "that session takes no input");
    ASSERT_TRUE(app.call("claude_kill", {{"id", "cx"}}).ok);
    EXPECT_TRUE(app.wait_event("claude:cx:exit"));
}

TEST_F(AgentProcesses, AKidThatStopsReadingHoldsUpNothing) {
    AppUnderTest app(fakes.app_options());
    ASSERT_TRUE(app.call("claude_assistant", {{"id", "deaf"},
                                              {"cwd", "/tmp"},
                                              {"env", {{"KID", "deaf"}, {"FAKE_DO", "sleep 30"}}},
                                              {"settings", "s"},
                                              {"instructions", "i"},
                                              {"mcp", "m"}})
                    .ok);
    // A write held up by the kid would wait for its end, 30 s away: each reply comes well before.
    const std::string megabyte(1 << 20, 'x');
    // Together the three writes are 3 MiB, so nearly all of it has to wait inside the app while
    // each call is answered.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(app.call("claude_write", {{"id", "deaf"}, {"data", megabyte}}, 8s).ok);
    }
    EXPECT_TRUE(app.call("turns_running", Json::object(), 5s).ok);  // the main loop still answers
    // Killing works with all that input still undelivered; the exit event comes without the kid
    // having read any of it.
    ASSERT_TRUE(app.call("claude_kill", {{"id", "deaf"}}).ok);
    EXPECT_TRUE(app.wait_event("claude:deaf:exit"));
}

TEST_F(AgentProcesses, InvalidUtf8IsReplacedAndTheRelayReadsOn) {
    AppUnderTest app(fakes.app_options());
    // `\377` is octal for the byte 0xFF, which occurs nowhere in valid UTF-8. The relay puts
    // U+FFFD, the bytes EF BF BD, in its place and keeps the rest of the line.
    ASSERT_TRUE(app.call("claude_action", claude_action_args("u8", {{"env", {{"KID", "u8"}, {"FAKE_DO", "printf 'bad \\377\\nafter\\n'"}}}})).ok);
    EXPECT_EQ(app.wait_event("claude:u8"), Json("bad \xEF\xBF\xBD"));
    // The same event name again: each wait takes the next one, so this also checks that the lines
    // arrive in order.
    EXPECT_EQ(app.wait_event("claude:u8"), Json("after"));
    EXPECT_EQ(app.wait_event("claude:u8:exit"), (Json{{"code", 0}, {"error", nullptr}}));
}

TEST_F(AgentProcesses, KillEndsTheTurnAtOnceAndItsTreeSoon) {
    AppUnderTest app(fakes.app_options());
    // The shell starts `sleep` as a child of its own and waits for it. Killing the shell alone
    // would leave `sleep` running with the output pipes still open.
    ASSERT_TRUE(app.call("claude_action", claude_action_args("kk", {{"env", {{"KID", "kk"}, {"FAKE_DO", "sleep 30 & wait"}}}})).ok);
    ASSERT_TRUE(app.wait_event("turns"));
    EXPECT_EQ(app.call("turns_running").value, Json::array({turn()}));
    // Waits until the fake has really run, so the kill below meets a live process and not one
    // still being started.
    ASSERT_TRUE(fakes.arguments("claude", "kk"));

    ASSERT_TRUE(app.call("claude_kill", {{"id", "kk"}}).ok);
    // Asked right after the kill was answered, with no wait for the exit: the turn leaves the list
    // at the kill, not at the process's end.
    EXPECT_EQ(app.call("turns_running").value, Json::array());
    EXPECT_EQ(app.wait_event("claude:kk:exit"), (Json{{"code", nullptr}, {"error", nullptr}}));
    // Exactly two "turns" events, one for the start and one for the kill. The exit that follows
    // must not announce the turn's end a second time.
    EXPECT_EQ(kid_events(app, "kk"), (Strings{"turns", "turns", R"(claude:kk:exit {"code":null,"error":null})"}));
    // Killing an id that is not running succeeds, so a page may send a kill even when the kid has
    // just ended.
    EXPECT_TRUE(app.call("claude_kill", {{"id", "nobody"}}).ok);
}

TEST_F(AgentProcesses, ExitKillsEveryKid) {
    AppUnderTest app(fakes.app_options());
    ASSERT_TRUE(app.call("claude_action", claude_action_args("ex", {{"env", {{"KID", "ex"}, {"FAKE_DO", "sleep 30"}}}})).ok);
    // The record has to exist before the next line reads the process id from it.
    ASSERT_TRUE(fakes.arguments("claude", "ex"));
    const int kid = *fakes.pid("claude", "ex");
    app.call("plugin:process|exit", {{"code", 0}});
    ASSERT_EQ(app.wait_exit(), 0);
    std::this_thread::sleep_for(100ms);
    // Signal 0 sends nothing and only asks whether the process exists; a result other than 0 means
    // it is gone. The 100 ms before it leave the system time to finish the kill.
    EXPECT_NE(kill(kid, 0), 0);
}

// A turn's agent may start processes that leave its tree: in a session of their own, double
// forked, their outputs closed. However the turn ends, they end with it.
TEST_F(AgentProcesses, WhatATurnLeftBehindEndsWithTheTurn) {
    // Four ways for a turn to end. `end` sets off the ending and waits until the app reports it or
    // has itself ended; the checks on the two processes come after it.
    const struct {
        const char* how;
        const char* rest;  // what the kid does once its escapee runs
        std::function<void(AppUnderTest&)> end;
    } cases[] = {
        {"the turn ends by itself", "exit 0", [](AppUnderTest& app) { app.wait_event("claude:esc:exit"); }},
        {"the turn is killed", "sleep 30",
         [](AppUnderTest& app) {
             app.call("claude_kill", {{"id", "esc"}});
             app.wait_event("claude:esc:exit");
         }},
        {"the app exits", "sleep 30",
         [](AppUnderTest& app) {
             app.call("plugin:process|exit", {{"code", 0}});
             app.wait_exit();
         }},
        {"the app is killed", "sleep 30",
         [](AppUnderTest& app) {
             // SIGKILL cannot be caught, so in this case no cleanup code of the app runs. What the
             // agents started has to end without the app's help.
             app.send_signal(SIGKILL);
             app.wait_exit();
         }},
    };
    for (const auto& test : cases) {
        // Hides the fixture's `fakes` with a new one for each case. With a shared record folder, a
        // later case could read the process id left by an earlier one.
        FakePrograms fakes{"claude"};
        const std::string escapee_pid = fakes.record_dir() + "/escapee";
        // The subshell puts `setsid` in the background and ends, so the escapee loses its parent
        // and its session. It writes its id to a `.part` file and renames that, so no reader sees
        // a half-written number; `exec` keeps the id for `sleep`. The kid goes on to `rest` only
        // once the file exists.
        const std::string script = "(setsid sh -c 'echo $$ > " + escapee_pid + ".part; mv " + escapee_pid + ".part " +
                                   escapee_pid + "; exec sleep 60' </dev/null >/dev/null 2>&1 &); "
                                   "while [ ! -e " + escapee_pid + " ]; do sleep 0.01; done; " + test.rest;
        AppUnderTest app(fakes.app_options());
        ASSERT_TRUE(app.call("claude_action", claude_action_args("esc", {{"env", {{"KID", "esc"}, {"FAKE_DO", script}}}})).ok);
        pid_t escapee = 0;
        // At most 500 tries 10 ms apart, about 5 s. While the file is missing nothing is read,
        // `escapee` stays 0 and the loop goes on.
        for (int i = 0; i < 500 && !escapee; ++i) {
            std::ifstream file(escapee_pid);
            if (!(file >> escapee)) std::this_thread::sleep_for(10ms);
        }
        // The test must stop here without a real id: `kill` with 0 addresses the caller's whole
        // process group, so the SIGKILL below would hit the test itself.
        ASSERT_GT(escapee, 0) << test.how;
        ASSERT_TRUE(fakes.arguments("claude", "esc"));
        // Read before the ending is set off, while the kid and its record are known to be there.
        const pid_t kid = *fakes.pid("claude", "esc");

        test.end(app);
        for (const pid_t pid : {kid, escapee}) {
            bool gone = false;
            // Each of the two processes gets up to 3 s, 300 tries of 10 ms, since its end may
            // follow the app's report by a moment.
            for (int i = 0; i < 300 && !gone; ++i) {
                gone = kill(pid, 0) != 0;
                if (!gone) std::this_thread::sleep_for(10ms);
            }
            EXPECT_TRUE(gone) << test.how << ": " << (pid == kid ? "the kid" : "what it left behind") << " still runs";
            // Runs whatever the outcome, so that after a failed case the escapee's `sleep 60` does
            // not go on into the next one.
            kill(pid, SIGKILL);
        }
    }
}

}  // namespace
}  // namespace varnok::testing
