/*
 * Starts the claude and codex command-line agents as child processes, then feeds, stops and lists
 * them. The four starting commands take the same path: read every argument, check once for
 * failure, build the agent's argument list, and hand a KidSpec to start, which spawns the child.
 * The application's kids state is shared by all of this, and the id the page chose at the start is
 * what later writes and kills use to name the child. Actions carry a turn, a card with an action;
 * assistants carry none.
 */
#include "commands/processes/command_groups.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "host/agents/credentials.hpp"
#include "host/processes/agent_arguments.hpp"
#include "host/processes/kid_process.hpp"

namespace varnok::host {
namespace {

using core::CommandCall;
using core::Runs;

// Both fields are indexed before the caller has checked args.failed(), so string_record must
// return two entries, in the order of the names given, even for bad input.
Turn read_turn(core::ArgReader& args) {
    auto fields = args.string_record("turn", "Turn", {"card", "action"});
    return Turn{std::move(fields[0]), std::move(fields[1])};
}

// Success answers null, so the page learns only that the child was started and goes on naming it
// by its own id.
Result<Json> start(CommandCall& call, const std::string& id, KidSpec spec, const std::string& cwd,
                   platform::EnvChanges env) {
    auto started = spawn_kid(call.app.events(), call.app.state().kids, id, std::move(spec), cwd, std::move(env));
    if (!started) return started.failure();
    return Json(nullptr);
}

Result<Json> claude_action(CommandCall& call) {
    auto id = call.args.string("id");
    auto cwd = call.args.string("cwd");
    auto env = call.args.environment("env");
    ClaudeActionArgs given;
    given.mcp = call.args.string("mcp");
    auto prompt = call.args.string("prompt");
    given.allow = call.args.strings("allow");
    given.model = call.args.optional_string("model");
    auto turn = read_turn(call.args);
    // The single check comes after the last read, the turn included, and before anything is built
    // or spawned from these values.
    if (call.args.failed()) return call.args.failure();

    auto args = claude_action_arguments(given);
    if (!args) return args.failure();
    // "-p" reads the prompt from the input, which is closed once it is written.
    return start(call, id, {"claude", std::move(*args), std::move(prompt), std::move(turn), &claude_credentials()},
                 cwd, std::move(env));
}

Result<Json> codex_action(CommandCall& call) {
    auto id = call.args.string("id");
    auto cwd = call.args.string("cwd");
    auto env = call.args.environment("env");
    auto home = call.args.string("home");
    auto prompt = call.args.string("prompt");
    auto model = call.args.optional_string("model");
    auto turn = read_turn(call.args);
    if (call.args.failed()) return call.args.failure();

    // The argument builder is given env as the page sent it; CODEX_HOME is added only further
    // down, so it is not among the variables the builder sees.
    auto args = codex_action_arguments({env, model});
    if (!args) return args.failure();
    // The home folder has to pass the option check before it enters the environment, and a refusal
    // returns before any child is spawned.
    auto checked_home = check_option_value("codex home", home);
    if (!checked_home) return checked_home.failure();
    env.emplace_back("CODEX_HOME", *checked_home);
    return start(call, id, {"codex", std::move(*args), std::move(prompt), std::move(turn), &codex_credentials()},
                 cwd, std::move(env));
}

// Unlike the other three starting commands, this one takes no prompt. What the assistant is to
// read arrives afterwards through claude_write, under the same id.
Result<Json> claude_assistant(CommandCall& call) {
    auto id = call.args.string("id");
    auto cwd = call.args.string("cwd");
    auto env = call.args.environment("env");
    ClaudeAssistantArgs given;
    given.settings = call.args.string("settings");
    given.instructions = call.args.string("instructions");
    given.mcp = call.args.string("mcp");
    given.model = call.args.optional_string("model");
    given.resume = call.args.optional_string("resume");
    if (call.args.failed()) return call.args.failure();

    auto args = claude_assistant_arguments(given);
    if (!args) return args.failure();
    // KidSpec is filled by position: the first nullopt is the prompt and the second the turn, so
    // swapping fields would change their meaning. The credentials go in as a pointer, so the
    // object behind it must outlive this call.
    return start(call, id, {"claude", std::move(*args), std::nullopt, std::nullopt, &claude_credentials()}, cwd,
                 std::move(env));
}

// The prompt is passed in the KidSpec here, apart from the argument list, and there is no turn,
// since an assistant is not tied to a card.
Result<Json> codex_assistant(CommandCall& call) {
    auto id = call.args.string("id");
    auto cwd = call.args.string("cwd");
    auto env = call.args.environment("env");
    CodexAssistantArgs given;
    given.others = call.args.strings("others");
    given.model = call.args.optional_string("model");
    auto prompt = call.args.string("prompt");
    given.resume = call.args.optional_string("resume");
    if (call.args.failed()) return call.args.failure();

    auto args = codex_assistant_arguments(given);
    if (!args) return args.failure();
    return start(call, id, {"codex", std::move(*args), std::move(prompt), std::nullopt, &codex_credentials()},
                 cwd, std::move(env));
}

// The child is found by id alone, and the data goes on as received: no line end is added here, so
// the page must send one if the agent needs it.
Result<Json> claude_write(CommandCall& call) {
    auto id = call.args.string("id");
    auto data = call.args.string("data");
    if (call.args.failed()) return call.args.failure();
    auto written = call.app.state().kids.write(id, std::move(data));
    if (!written) return written.failure();
    return Json(nullptr);
}

// The answer is null whatever became of the kill, so a page can't tell from it whether a child
// with this id was running.
Result<Json> claude_kill(CommandCall& call) {
    auto id = call.args.string("id");
    if (call.args.failed()) return call.args.failure();
    kill_kid(call.app.state().kids, id);
    return Json(nullptr);
}

// The list reflects the moment of the call, and with no turns running the page gets an empty
// array, not null.
Result<Json> turns_running(CommandCall& call) {
    Json turns = Json::array();
    for (auto& turn : call.app.state().kids.running_turns()) {
        turns.push_back(Json{{"card", turn.card}, {"action", turn.action}});
    }
    return turns;
}

}  // namespace

// The pages call the commands by these exact strings. Only claude_kill is registered as async; the
// rest are sync.
void register_agent_process_commands(core::CommandTable& table) {
    table.add("claude_action", Runs::sync, claude_action);
    table.add("codex_action", Runs::sync, codex_action);
    table.add("claude_assistant", Runs::sync, claude_assistant);
    table.add("codex_assistant", Runs::sync, codex_assistant);
    table.add("claude_write", Runs::sync, claude_write);
    table.add("claude_kill", Runs::async, claude_kill);
    table.add("turns_running", Runs::sync, turns_running);
}

}  // namespace varnok::host
