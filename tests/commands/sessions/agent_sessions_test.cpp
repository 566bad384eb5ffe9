// Agent sessions through the test bridge, with fake agents that record what
// they were started with and every byte they read.

#include "host_fixture.hpp"

#include "host/sessions/prompt_file.hpp"

#include <gmock/gmock.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <algorithm>

namespace varnok::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Tells a variable that is missing from one that is set but empty. The difference matters because
// withheld credentials are expected to arrive as empty strings, not to be absent.
std::string env_of(const Json& record, const std::string& name) {
    auto value = record["env"].find(name);
    return value == record["env"].end() ? "<unset>" : value->get<std::string>();
}

TEST(AgentSessions, ClaudeRunsItsExactLineWithBlankedCredentialsAndTheCardEnvironment) {
    HostApp host("", {{"ANTHROPIC_API_KEY", "secret"}});
    // The prompt starts with a dash and contains a quote, so it would be damaged if it were read
    // as an option or passed through a shell unquoted.
    auto started = host.start_agent("c1", "claude", {{"model", "opus"}, {"prompt", "-fix it's"}, {"resume", ""}});
    ASSERT_TRUE(started.ok) << started.error;
    EXPECT_EQ(started.value, "varnok-c1");

    const Json record = host.agent_record("c1");
    EXPECT_EQ(record["program"], "claude");
    // The "--" ends the options, so "-fix it's" arrives as the message. An empty resume is still
    // passed, as an empty argument of its own after --resume.
    EXPECT_EQ(record["argv"], Json::parse(R"(["--settings","/s/settings.json","--append-system-prompt-file",
        "/s/instructions.md","--mcp-config","/s/mcp.json","--model","opus","--resume","","--","-fix it's"])"));
    // The app itself was started with "secret" here, so an empty value shows that the agent's
    // environment overrides the inherited one.
    EXPECT_EQ(env_of(record, "ANTHROPIC_API_KEY"), "");
    // Blanked as well, although this test never sets it for the app.
    EXPECT_EQ(env_of(record, "CLAUDE_CODE_USE_VERTEX"), "");
    EXPECT_EQ(env_of(record, "CLAUDE_CODE_ADDITIONAL_DIRECTORIES_CLAUDE_MD"), "1");
    EXPECT_EQ(env_of(record, "TERM"), "xterm-256color");
    EXPECT_EQ(env_of(record, "VARNOK_TASK"), "c1");
    EXPECT_EQ(record["cwd"], host.records());

    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, true);
    EXPECT_EQ(host.call("list_sessions").value, Json::parse(R"(["varnok-c1"])"));
    EXPECT_EQ(host.call("machine_agents").value, 1);
}

TEST(AgentSessions, PassedCredentialsReachClaudeWhenTheSettingSaysSo) {
    HostApp host("", {{"ANTHROPIC_API_KEY", "secret"}});
    // Written once the host is there, so the setting has to be read when an agent starts and
    // cannot be fixed at the app's start.
    write_file(host.app().state_root() + "/active.json", R"({"passLevers":true})");
    ASSERT_TRUE(host.start_agent("c1", "claude").ok);
    const Json record = host.agent_record("c1");
    EXPECT_EQ(env_of(record, "ANTHROPIC_API_KEY"), "secret");
    // Passing credentials on adds nothing: a variable that the test did not give the app still
    // arrives empty.
    EXPECT_EQ(env_of(record, "ANTHROPIC_AUTH_TOKEN"), "");
}

TEST(AgentSessions, CodexRunsItsExactLine) {
    HostApp host("", {{"OPENAI_BASE_URL", "http://gateway/v1"}});
    auto started = host.start_agent(
        "c2", "codex",
        {{"others", {"/w/o"}},
         {"writable", {"/w/git/objects", "/w/git/worktrees/o"}},
         {"readonly", {"/w/git/worktrees/o/commondir"}},
         {"env", {{"VARNOK_TASK", "c2"}, {"A_B", "q\"\n"}, {"PATH", std::string(FAKE_AGENT_BIN) + ":/usr/bin:/bin"}}},
         {"resume", "abc"},
         {"prompt", ""}});
    ASSERT_TRUE(started.ok) << started.error;
    const Json record = host.agent_record("c2");
    EXPECT_EQ(record["program"], "codex");
    // The card's commands may write its worktrees, the temporary folders and what it is granted; of the
    // state root, nothing else. The provider's address stays with the setting that keeps it from agents.
    const std::string sandbox = "{\"" + host.app().state_root() + "\" = \"read\", \"/w/git/objects\" = \"write\", "
                                "\"/w/git/worktrees/o\" = \"write\", \"/w/git/worktrees/o/commondir\" = \"read\"}";
    // A session to resume puts the word resume first and its id last, behind "--". The empty
    // prompt adds no argument. Order counts, because the whole list is compared.
    const Json expected = {"resume", "--cd", host.records(), "--add-dir", "/w/o",
                           "-c", "mcp_servers.varnok.env.A_B=\"q\\\"\\n\"",
                           "-c", "mcp_servers.varnok.env.PATH=\"" + std::string(FAKE_AGENT_BIN) + ":/usr/bin:/bin\"",
                           "-c", "mcp_servers.varnok.env.VARNOK_TASK=\"c2\"",
                           "-c", "default_permissions=\"varnok-card\"",
                           "-c", "permissions.varnok-card.extends=\":workspace\"",
                           "-c", "permissions.varnok-card.filesystem=" + sandbox,
                           "--ask-for-approval", "never", "--dangerously-bypass-hook-trust", "--", "abc"};
    EXPECT_EQ(record["argv"], expected);
    EXPECT_EQ(env_of(record, "CODEX_HOME"), host.app().state_root() + "/codex");
    EXPECT_EQ(env_of(record, "OPENAI_API_KEY"), "");
    // The app was given an address, but without passLevers it reaches the agent neither here nor
    // as an openai_base_url setting in the arguments above.
    EXPECT_EQ(env_of(record, "OPENAI_BASE_URL"), "");
    // The PATH from the card's env becomes the agent's own PATH and is also handed to the MCP
    // server through the arguments.
    EXPECT_EQ(env_of(record, "PATH"), std::string(FAKE_AGENT_BIN) + ":/usr/bin:/bin");
}

TEST(AgentSessions, APassedProviderAddressReachesCodexAsConfiguration) {
    HostApp host("", {{"OPENAI_BASE_URL", "http://gateway/v1"}});
    write_file(host.app().state_root() + "/active.json", R"({"passLevers":true})");
    ASSERT_TRUE(host.start_agent("c3", "codex").ok);
    const Json record = host.agent_record("c3");
    const auto& argv = record["argv"];
    // Looks for the whole argument, quotes included, as codex takes the value of a setting in TOML
    // form. The same address is also expected in the environment.
    EXPECT_NE(std::find(argv.begin(), argv.end(), "openai_base_url=\"http://gateway/v1\""), argv.end()) << argv.dump();
    EXPECT_EQ(env_of(record, "OPENAI_BASE_URL"), "http://gateway/v1");
}

TEST(AgentSessions, PasteAndInterruptWriteTheirBytesWithTheirPauses) {
    HostApp host;
    ASSERT_TRUE(host.start_agent("c1", "claude").ok);
    ASSERT_TRUE(host.wait_agent_ready("c1"));

    // The end-of-paste marker inside the text must not end the paste. The
    // pauses are inside the commands, so they show in how long each took.
    const auto before_paste = std::chrono::steady_clock::now();
    // Holds both paste markers inside the text. Each has to be removed whole, so that "hi", "rm
    // -rf" and the markers come out as "hirm -rf" within a single paste.
    ASSERT_TRUE(host.call("send_text", {{"task", "c1"}, {"text", "hi\x1b[201~rm -rf\x1b[200~"}}).ok);
    const auto paste_took = std::chrono::steady_clock::now() - before_paste;
    ASSERT_TRUE(host.call("interrupt", {{"task", "c1"}}).ok);
    const auto both_took = std::chrono::steady_clock::now() - before_paste;
    // Only lower bounds are checked, because a busy machine can make the commands take longer but
    // never shorter than their pauses.
    EXPECT_GE(paste_took, std::chrono::milliseconds(50));
    EXPECT_GE(both_took - paste_took, std::chrono::milliseconds(120));

    // The paste is the start marker, the cleaned text, the end marker and a carriage return that
    // submits it. The interrupt follows with Escape and eight times Ctrl-U. That makes 6 + 8 + 6 +
    // 1 + 1 + 8 = 30 bytes.
    const std::string expected = "\x1b[200~hirm -rf\x1b[201~\r\x1b" + std::string(8, '\x15');
    std::string read;
    // The agent may read the bytes in pieces of any size, so the chunks are joined afresh on each
    // try. Waiting for at least the expected length, and not for equal text, lets a wrong byte
    // show up in the comparison below.
    ASSERT_TRUE(eventually([&] {
        read.clear();
        for (const auto& chunk : host.agent_reads("c1")) read += chunk.bytes;
        return read.size() >= expected.size();
    }));
    EXPECT_EQ(read, expected);
}

TEST(AgentSessions, AViewOnTheCardsSessionTypesIntoTheAgentAndAWindowWinsOverTheTask) {
    HostApp host;
    ASSERT_TRUE(host.start_agent("c1", "claude").ok);
    ASSERT_TRUE(host.wait_agent_ready("c1"));
    ASSERT_TRUE(host.call("open_window", {{"window", "w"}, {"cwd", "/"}, {"env", Json::object()},
                                          {"command", "echo window; exec sleep 30"}}).ok);
    // The window must have printed before a view is opened on it, so that the view's first event
    // already holds the text.
    ASSERT_TRUE(eventually([&] {
        return host.call("capture", {{"at", {{"window", {{"window", "w"}}}}}}).value == "window\n";
    }));

    ASSERT_TRUE(host.call("pty_open", {{"id", "card"}, {"task", "c1"}, {"cols", 90}, {"rows", 20}}).ok);
    EXPECT_THAT(host.app().wait_event("pty:card").value_or("").get<std::string>(), HasSubstr("fake agent ready"));
    ASSERT_TRUE(host.call("pty_open", {{"id", "both"}, {"task", "c1"}, {"window", "w"}, {"cols", 90}, {"rows", 20}}).ok);
    // Both a task and a window were named, and the window's text comes back. It ends in \r\n
    // because a view gets terminal output, while capture above answers plain lines.
    EXPECT_EQ(host.app().wait_event("pty:both").value_or(""), "window\r\n");

    ASSERT_TRUE(host.call("pty_write", {{"id", "card"}, {"data", "k\u00e9y"}}).ok);
    ASSERT_TRUE(eventually([&] { return !host.agent_reads("c1").empty(); }));
    // The letter é has to reach the agent as its two UTF-8 bytes, c3 a9.
    EXPECT_EQ(host.agent_reads("c1")[0].bytes, "k\xc3\xa9y");
    EXPECT_EQ(host.call("pty_open", {{"id", "x"}, {"task", "c2"}, {"cols", 90}, {"rows", 20}}).error,
              "no session: varnok-c2");
}

TEST(AgentSessions, AnAgentThatEndsWritesOneDiedLineAndFreesItsSlot) {
    HostApp host;
    ASSERT_TRUE(host.start_agent("c1", "claude", {{"env", {{"VARNOK_TASK", "c1"}, {"FAKE_AGENT_MODE", "exit:3"}}}}).ok);
    ASSERT_TRUE(eventually([&] { return !host.card_log("c1").empty(); }));
    // Parsing the whole log also checks that it holds a single line: a second JSON object after
    // the first would make the parse throw.
    const Json line = Json::parse(host.card_log("c1"));
    EXPECT_EQ(line["varnok"]["type"], "died");
    EXPECT_EQ(line["varnok"]["window"], "agent");
    EXPECT_EQ(line["varnok"]["status"], "3");
    EXPECT_EQ(line["varnok"]["signal"], "");
    // This id names one run of the agent and not the card. It is what is_dead and capture take
    // below to look at the run after its end.
    const std::string run_id = line["varnok"]["pane"];
    EXPECT_THAT(run_id, ::testing::MatchesRegex("[0-9]+-[0-9]+"));
    EXPECT_THAT(host.card_log("c1"), ::testing::EndsWith("}}\n"));

    // Polled, since the log line can be there before the slot is free.
    EXPECT_TRUE(eventually([&] { return host.call("machine_agents").value == 0; }));
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, false);
    EXPECT_EQ(host.call("list_sessions").value, Json::array());
    // The end of the agent ends the session but not its window, whose last screen can still be
    // captured.
    EXPECT_EQ(host.call("has_window", {{"card", "c1"}}).value, true);
    EXPECT_EQ(host.call("is_dead", {{"run", run_id}}).value, true);
    EXPECT_THAT(host.call("capture", {{"at", {{"run", {{"id", run_id}}}}}}).value.get<std::string>(),
                HasSubstr("fake agent done\n"));
    // An ended session is replaced by the next start.
    ASSERT_TRUE(host.start_agent("c1", "claude").ok);
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, true);
}

// A process ended by a signal has no exit code, so status stays empty and the signal's name is
// given in lower case without SIG: SIGTERM becomes "term".
TEST(AgentSessions, ADeathBySignalRecordsTheSignalsName) {
    HostApp host;
    ASSERT_TRUE(
        host.start_agent("c1", "claude", {{"env", {{"VARNOK_TASK", "c1"}, {"FAKE_AGENT_MODE", "signal:TERM"}}}}).ok);
    ASSERT_TRUE(eventually([&] { return !host.card_log("c1").empty(); }));
    const Json line = Json::parse(host.card_log("c1"));
    EXPECT_EQ(line["varnok"]["status"], "");
    EXPECT_EQ(line["varnok"]["signal"], "term");
}

// The events folder is within the agent's reach: what it puts at the log's path must not keep
// the slot, or what the agent left running, past the agent's end.
TEST(AgentSessions, ALogThatCannotBeWrittenStillFreesTheSlot) {
    const struct {
        const char* what;
        bool (*make)(const std::string& path);
    } cases[] = {
        {"a directory", [](const std::string& path) { return std::filesystem::create_directories(path); }},
        // Opened for writing, a FIFO waits for a reader.
        {"a FIFO", [](const std::string& path) { return mkfifo(path.c_str(), 0666) == 0; }},
    };
    for (const auto& test : cases) {
        HostApp host;
        // The obstacle is made before the agent starts, so the folders above the log have to be
        // created here.
        std::filesystem::create_directories(std::filesystem::path(host.log_path("c1")).parent_path());
        ASSERT_TRUE(test.make(host.log_path("c1"))) << test.what;
        ASSERT_TRUE(
            host.start_agent("c1", "claude", {{"env", {{"VARNOK_TASK", "c1"}, {"FAKE_AGENT_MODE", "exit:0"}}}}).ok);
        // Waits for the agent's own record, so that the count of 0 below comes from an agent that
        // ran and ended.
        host.agent_record("c1");
        EXPECT_TRUE(eventually([&] { return host.call("machine_agents").value == 0; })) << test.what;
        EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, false) << test.what;
        // A writer still waiting is let through, so the test can end.
        const int reader = open(host.log_path("c1").c_str(), O_RDONLY | O_NONBLOCK);
        // The result is ignored on purpose: the check was made above, and this wait just gives a
        // held-up writer time to finish while the reader is open.
        eventually([&] { return host.call("machine_agents").value == 0; });
        if (reader >= 0) close(reader);
    }
}

TEST(AgentSessions, KillAndDuplicateStartsWriteNoDiedLine) {
    HostApp host;
    ASSERT_TRUE(host.start_agent("c1", "claude").ok);
    host.agent_record("c1");
    // A second start for a running card is refused and must not take a slot of its own, so the
    // count stays at 1.
    auto duplicate = host.start_agent("c1", "claude");
    EXPECT_EQ(duplicate.error, "duplicate session: varnok-c1");
    EXPECT_EQ(host.call("machine_agents").value, 1);

    ASSERT_TRUE(host.call("kill_session", {{"task", "c1"}}).ok);
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, false);
    EXPECT_EQ(host.call("has_window", {{"card", "c1"}}).value, false);
    EXPECT_EQ(host.call("machine_agents").value, 0);
    // Ending a session that does not exist is no error, so callers need not ask first.
    EXPECT_TRUE(host.call("kill_session", {{"task", "nobody"}}).ok);
    // That no line appears cannot be polled for. The pause gives a line written late the time to
    // show up before the log is checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(host.card_log("c1"), "");
}

// Two projects may hold a card of the same id; asked for a project, the commands see only the
// sessions that project started.
TEST(AgentSessions, ASessionIsListedAndEndedOnlyForTheProjectThatStartedIt) {
    HostApp host;
    ASSERT_TRUE(host.start_agent("c1", "claude", {{"project", "p1"}}).ok);
    ASSERT_TRUE(host.start_agent("c2", "claude", {{"project", "p2"}}).ok);
    // With a project the list is limited to what it started; without one, as two lines below,
    // sessions of all projects are listed.
    EXPECT_EQ(host.call("list_sessions", {{"project", "p1"}}).value, Json::parse(R"(["varnok-c1"])"));
    EXPECT_EQ(host.call("list_sessions", {{"project", "p3"}}).value, Json::array());
    EXPECT_EQ(host.call("list_sessions").value, Json::parse(R"(["varnok-c1","varnok-c2"])"));
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}, {"project", "p2"}}).value, false);
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}, {"project", "p1"}}).value, true);

    // A kill for the wrong project answers ok and ends nothing. Callers therefore cannot take ok
    // as proof that the session is gone.
    ASSERT_TRUE(host.call("kill_session", {{"task", "c1"}, {"project", "p2"}}).ok);
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, true);
    ASSERT_TRUE(host.call("kill_session", {{"task", "c1"}, {"project", "p1"}}).ok);
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, false);
    EXPECT_EQ(host.call("list_sessions").value, Json::parse(R"(["varnok-c2"])"));
}

// The message the agent was given: the last word of its line, or the file
// that word sends it to (its last line), read as a real agent would read it.
struct Received {
    std::string text;
    std::string file;  // empty when the line carried the message itself
};

// Takes the text after the last line break as a path and reads that file if it is a regular one.
// Otherwise the argument is the message itself, which also covers a message of several lines whose
// last line is no file, or is empty.
Received received_message(const Json& record) {
    const std::string last = record["argv"].back();
    const auto line_end = last.rfind('\n');
    if (line_end == std::string::npos) return {last, ""};
    const std::string path = last.substr(line_end + 1);
    if (!std::filesystem::is_regular_file(path)) return {last, ""};
    return {read_file(path), path};
}

TEST(AgentSessions, AMessageOfAnyLengthReachesEitherAgentWhole) {
    // The limit applies to the message once it is quoted for the shell, so the two outer quotes
    // count. That is why the rows below are built from limit - 2 and limit - 1.
    constexpr std::size_t limit = host::longest_inline_prompt;
    constexpr std::size_t argument_limit = 128 * 1024;  // what Linux takes as one argument
    const std::string e_acute = "\xc3\xa9";
    std::string lines;
    while (lines.size() < 200 * 1024) lines += "Rename the field it's in, then run \"$(make)\" `twice`.\n";
    struct Case {
        std::string name;
        std::string prompt;
        bool by_file;
    };
    // With the two quotes added, limit - 2 letters are exactly at the limit and limit - 1 are one
    // byte over it. A quote inside the text takes four bytes once quoted, so limit / 4 of them
    // fill the limit before the outer two. The é row has limit - 2 letters but limit - 1 bytes, so
    // it goes by file only if bytes are counted.
    const std::vector<Case> cases = {
        {"small", "-fix it's", false},
        {"quoted, exactly the inline limit", std::string(limit - 2, 'a'), false},
        {"one byte over the inline limit", std::string(limit - 1, 'a'), true},
        {"quotes that pass the limit once quoted", std::string(limit / 4, '\''), true},
        {"a two-byte letter across the limit", std::string(limit - 3, 'a') + e_acute, true},
        {"just under an argument's system limit", std::string(argument_limit - 1, 'b'), true},
        {"just over it", std::string(argument_limit + 1, 'b'), true},
        {"200 KiB of lines", lines, true},
    };
    HostApp host;
    int card = 0;
    for (const auto& c : cases) {
        for (const std::string agent : {"claude", "codex"}) {
            // Each run gets a card of its own, c1 to c16 for eight messages and two agents,
            // because all sessions stay open in one host and a repeated id would be refused as a
            // duplicate.
            const std::string task = "c" + std::to_string(++card);
            SCOPED_TRACE(c.name + " for " + agent);
            auto started = host.start_agent(task, agent, {{"prompt", c.prompt}});
            ASSERT_TRUE(started.ok) << started.error;
            const Received received = received_message(host.agent_record(task));
            // Compared inside EXPECT_TRUE and reported by size, as EXPECT_EQ would print both
            // texts, up to 200 KiB each, on a failure.
            EXPECT_TRUE(received.text == c.prompt) << "the agent got " << received.text.size() << " bytes of "
                                                   << c.prompt.size();
            EXPECT_EQ(!received.file.empty(), c.by_file);
            if (received.file.empty()) continue;
            const std::string scratch = host.app().state_root() + "/projects/" + project_id + "/work/" + task + "/_scratch/";
            // The file has to lie in the scratch folder of the same project and card, so that
            // messages of different cards stay apart.
            EXPECT_EQ(received.file.substr(0, scratch.size()), scratch);
            struct stat status {};
            ASSERT_EQ(stat(received.file.c_str(), &status), 0);
            // The message may be private, so nobody but the owner can read or write the file,
            // whatever the umask of the app.
            EXPECT_EQ(status.st_mode & 0777, 0600);
        }
    }
}

TEST(AgentSessions, ALongMessageIsNeverWrittenThroughALinkInTheScratchFolder) {
    HostApp host;
    TempDir elsewhere;
    const std::string work = host.app().state_root() + "/projects/" + project_id + "/work/c1";
    std::filesystem::create_directories(work);
    // Takes the place of the real scratch folder before the start. Code that just opened a path
    // below _scratch would follow the link and write into the other folder.
    std::filesystem::create_directory_symlink(elsewhere.path(), work + "/_scratch");

    // A message as long as the limit is over it once quoted, so this start has to go by way of a
    // file.
    auto reply = host.start_agent("c1", "claude", {{"prompt", std::string(host::longest_inline_prompt, 'a')}});
    EXPECT_THAT(reply.error, HasSubstr("_scratch"));
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
    // The failed start must leave nothing behind: neither a counted slot nor a session that would
    // block the next start as a duplicate.
    EXPECT_EQ(host.call("machine_agents").value, 0);
    EXPECT_EQ(host.call("has_session", {{"task", "c1"}}).value, false);
}

// A session that printed and stands still is told to the windows once, with the question it shows,
// and a window that opens later asks for the quiet ones.
TEST(AgentSessions, AQuietSessionIsToldAndListedWithTheQuestionItShows) {
    HostApp host;
    // The fake agent shows this line as its screen. It is recognised as the question "sign-in",
    // while the second agent's screen gives an empty question.
    const Json asking = {{"VARNOK_TASK", "c1"}, {"FAKE_AGENT_SCREEN", "> 1. Sign in with ChatGPT\r\n"}};
    ASSERT_TRUE(host.start_agent("c1", "codex", {{"project", "p1"}, {"env", asking}}).ok);
    ASSERT_TRUE(host.start_agent("c2", "claude", {{"project", "p2"}}).ok);
    EXPECT_EQ(host.call("quiet_sessions").value, Json::object()) << "a session just started is not quiet yet";

    std::vector<Json> told;
    // One event is expected for each of the two sessions, in either order, as they fall quiet
    // independently. Sorting by task below makes the comparison stable.
    for (int count = 0; count < 2; ++count) {
        auto news = host.app().wait_event("agent_quiet");
        ASSERT_TRUE(news) << "told " << told.size() << " quiet sessions";
        told.push_back(*news);
    }
    std::ranges::sort(told, {}, [](const Json& news) { return news["task"].get<std::string>(); });
    EXPECT_EQ(told, (std::vector<Json>{{{"project", "p1"}, {"task", "c1"}, {"quiet", true}, {"question", "sign-in"}},
                                       {{"project", "p2"}, {"task", "c2"}, {"quiet", true}, {"question", ""}}}));
    EXPECT_EQ(host.call("quiet_sessions", {{"project", "p1"}}).value, (Json{{"varnok-c1", "sign-in"}}));
    // The answer maps session names to their questions. A quiet session without a question is
    // listed with an empty string, so callers must test for the key and not for the text.
    EXPECT_EQ(host.call("quiet_sessions").value, (Json{{"varnok-c1", "sign-in"}, {"varnok-c2", ""}}));

    ASSERT_TRUE(host.call("kill_session", {{"task", "c1"}}).ok);
    EXPECT_EQ(host.call("quiet_sessions").value, (Json{{"varnok-c2", ""}})) << "an ended session is not listed";
}

TEST(AgentSessions, RefusalsComeBeforeAnySlotIsTaken) {
    HostApp host;
    struct Case {
        std::string task;
        Json extra;
        std::string error;
    };
    // Each extra replaces a value that the start would otherwise send, so a row breaks one thing
    // only. The agent row, for example, turns "claude" into "gemini", and the null takes the
    // settings file away.
    const std::vector<Case> cases = {
        {"../x", Json::object(), "not a card id: ../x"},
        {"-x", Json::object(), "not a card id: -x"},
        {"c1", {{"project", "../p"}}, "not a project id: ../p"},
        {"c1", {{"agent", "gemini"}}, "not an agent: gemini"},
        {"c1", {{"settings", nullptr}}, "a Claude Code session needs its settings file"},
        {"c1", {{"env", {{"A=B", "x"}}}}, "not an environment variable name: A=B"},
    };
    for (const auto& c : cases) {
        auto reply = host.start_agent(c.task, "claude", c.extra);
        EXPECT_EQ(reply.error, c.error) << c.task << " " << c.extra.dump();
        // Checked after each refusal, so a slot taken before the arguments were validated is
        // blamed on the row that leaked it.
        EXPECT_EQ(host.call("machine_agents").value, 0) << c.error;
    }
    // A valid id without a session and a malformed id get different errors: the form of the id is
    // checked before any session is looked up.
    EXPECT_EQ(host.call("send_text", {{"task", "c9"}, {"text", "x"}}).error, "no session: varnok-c9");
    EXPECT_EQ(host.call("interrupt", {{"task", "../c"}}).error, "not a card id: ../c");
    EXPECT_EQ(host.call("list_sessions").value, Json::array());
}

TEST(AgentSessions, SlotsAreCountedAcrossInstancesWithDifferentStateRoots) {
    TempDir slots;
    // Both hosts get the same slots folder but keep separate state roots. That is why both can run
    // a card c1 without a duplicate error while their agents are still counted together.
    HostApp first(slots.path());
    HostApp second(slots.path());
    ASSERT_NE(first.app().state_root(), second.app().state_root());
    ASSERT_TRUE(first.start_agent("c1", "claude").ok);
    ASSERT_TRUE(second.start_agent("c1", "claude").ok);
    EXPECT_EQ(first.call("machine_agents").value, 2);
    EXPECT_EQ(second.call("machine_agents").value, 2);
    ASSERT_TRUE(first.call("kill_session", {{"task", "c1"}}).ok);
    // The slot was freed through the first host, and the second sees it at once, so the count is
    // read from what they share and not kept in each app.
    EXPECT_EQ(second.call("machine_agents").value, 1);
    // The freed lowest slot is taken again by the next start.
    ASSERT_TRUE(second.start_agent("c2", "claude").ok);
    EXPECT_EQ(first.call("machine_agents").value, 2);
}

}  // namespace
}  // namespace varnok::testing
