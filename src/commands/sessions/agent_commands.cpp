/*
 * Starts agents in terminal panes and lets the app type to them, interrupt them, end them and ask
 * about them. start_agent takes a machine-wide slot, puts it in a Job and hands that to
 * spawn_in_pane with the shared session table; the other commands find the pane again by the
 * session name made from the task id. The table's lock guards its entries, and slow work such as
 * ending a job is done after it is let go. An ended session can stay in the table, so being listed
 * there does not mean being alive.
 */
#include "commands/sessions/agent_commands.hpp"

#include "core/command_table.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_root.hpp"
#include "host/sessions/agent_line.hpp"
#include "host/sessions/bracketed_paste.hpp"
#include "host/sessions/pane_spawn.hpp"
#include "host/sessions/pane_tables.hpp"
#include "host/sessions/prompt_file.hpp"
#include "host/sessions/quiet_watch.hpp"

#include <thread>

namespace varnok::host {
namespace {

// Pauses between two writes to a terminal, giving the program in the pane time to act on the first
// before the second arrives.
constexpr auto paste_settle = std::chrono::milliseconds(50);
constexpr auto escape_settle = std::chrono::milliseconds(120);

// Takes an ended session out of the table; its job, if it still has one, is
// dropped with it. A live one refuses the start.
Result<void> clear_ended_session(const std::string& name) {
    // Declared before the guard, so it is destroyed after the guard: the lock is already free when
    // the old pane and whatever it owns are torn down.
    std::optional<Pane> ended;
    auto& table = sessions();
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(name);
    if (entry == table.entries.end()) return {};
    if (is_alive(*entry->second.handle.state)) return fail("duplicate session: " + name);
    mark_released(*entry->second.handle.state);
    ended = std::move(entry->second);
    table.entries.erase(entry);
    return {};
}

// The claim has three outcomes: an error, no free slot, or a slot. The slot moves into the Job, so
// from here on whoever owns the Job owns the slot, and a start that fails before the spawn drops
// both together.
Result<std::unique_ptr<Job>> claim_agent_slot() {
    auto claimed = platform::claim_slot();
    if (!claimed) return claimed.failure();
    if (!*claimed) return fail("no agent slot is free");
    auto job = std::make_unique<Job>();
    job->slot = std::move(**claimed);
    return job;
}

// Builds the list in a fixed order: the agent line's own variables, this process's PATH (empty if
// unset), then the caller's. Only the caller's names are checked, and one bad name fails the whole
// start. Repeated names are not merged here, so a caller's PATH comes as a second entry after
// ours.
Result<platform::EnvChanges> agent_environment(const AgentLine& agent, const platform::EnvChanges& env) {
    platform::EnvChanges pairs = agent.env;
    pairs.emplace_back("PATH", platform::Environment::process().text("PATH").value_or(""));
    for (const auto& [name, value] : env) {
        if (auto checked = env::check_env_name(name); !checked) return checked.failure();
        pairs.emplace_back(name, value);
    }
    return pairs;
}

// A message too long for the command line goes to the agent through a file.
Result<void> hand_over_long_prompt(AgentRequest& request, const std::string& project, const std::string& task) {
    if (!request.prompt || fits_command_line(*request.prompt)) return {};
    auto root = env::state_home(platform::Environment::process());
    if (!root) return root.failure();
    auto pointer = prompt_by_file(*root, project, task, *request.prompt);
    if (!pointer) return pointer.failure();
    request.prompt = std::move(*pointer);
    return {};
}

// The order of steps matters. A live session of the same name refuses the start before a prompt
// file is written or a slot is claimed, and each later step returns early on failure, so the pane
// is spawned only once everything it needs is ready.
Result<Json> start_agent(core::CommandCall& call) {
    auto& args = call.args;
    AgentRequest request;
    auto task = args.string("task");
    auto project = args.string("project");
    request.agent = args.string("agent");
    request.cwd = args.string("cwd");
    request.others = args.strings("others");
    request.writable = args.optional_strings("writable").value_or(std::vector<std::string>{});
    request.readonly = args.optional_strings("readonly").value_or(std::vector<std::string>{});
    request.env = args.environment("env");
    request.settings = args.optional_string("settings");
    request.instructions = args.optional_string("instructions");
    request.mcp = args.optional_string("mcp");
    request.model = args.optional_string("model");
    request.resume = args.optional_string("resume");
    request.prompt = args.optional_string("prompt");
    if (args.failed()) return args.failure();

    auto name = session_name(task);
    if (!name) return name.failure();
    if (auto cleared = clear_ended_session(*name); !cleared) return cleared.failure();
    auto log = env::events_log_path(platform::Environment::process(), project, task);
    if (!log) return log.failure();
    // Must come before agent_command, which builds the line from the request: a long prompt has by
    // then been replaced with the short text that points to its file.
    if (auto handed = hand_over_long_prompt(request, project, task); !handed) return handed.failure();
    auto job = claim_agent_slot();
    if (!job) return job.failure();
    auto agent = agent_command(request);
    if (!agent) return agent.failure();
    auto environment = agent_environment(*agent, request.env);
    if (!environment) return environment.failure();
    PaneStart start{&sessions(), *name, false, request.cwd, std::move(*environment), agent->line,
                    Watch{"agent", *log}, project};
    if (auto started = spawn_in_pane(std::move(start), std::move(*job)); !started) return started.failure();
    // The session may already be gone again by now. The start still counts as done then, only
    // without a quiet watch.
    if (auto pane = find_session(task)) quiet_watch().watch(pane->output, {&call.app.events(), project, task});
    return Json(*name);
}

// Sends the text as one bracketed paste, so line breaks inside it are not taken as Enter by a
// program that supports such pastes. The carriage return that submits it is a write of its own
// after the pause, outside the paste.
Result<Json> send_text(core::CommandCall& call) {
    auto task = call.args.string("task");
    auto text = call.args.string("text");
    if (call.args.failed()) return call.args.failure();
    auto pane = find_session(task);
    if (!pane) return pane.failure();
    if (auto written = pane->terminal->write(bracketed_paste(text)); !written) return written.failure();
    std::this_thread::sleep_for(paste_settle);
    if (auto written = pane->terminal->write("\r"); !written) return written.failure();
    return Json(nullptr);
}

Result<Json> interrupt(core::CommandCall& call) {
    auto task = call.args.string("task");
    if (call.args.failed()) return call.args.failure();
    auto pane = find_session(task);
    if (!pane) return pane.failure();
    // Escape goes alone and is followed by a pause, because a terminal program can read Escape
    // with bytes close behind it as one key sequence. The eight Ctrl-U characters then clear what
    // is left in the input line.
    if (auto written = pane->terminal->write("\x1b"); !written) return written.failure();
    std::this_thread::sleep_for(escape_settle);
    if (auto written = pane->terminal->write(std::string(8, '\x15')); !written) return written.failure();
    return Json(nullptr);
}

// Two projects can hold a card of the same id (a project folder copied by hand):
// given a project, a command acts only on a session that project started.
bool started_for(const Pane& pane, const std::optional<std::string>& project) {
    return !project || pane.owner == *project;
}

// Answers null whether or not a session was ended: an unknown name, or a session that another
// project started, is left alone without an error.
Result<Json> kill_session(core::CommandCall& call) {
    auto task = call.args.string("task");
    auto project = call.args.optional_string("project");
    if (call.args.failed()) return call.args.failure();
    auto name = session_name(task);
    if (!name) return name.failure();
    std::optional<Pane> taken;
    {
        auto& table = sessions();
        std::lock_guard guard(table.lock);
        auto entry = table.entries.find(*name);
        if (entry != table.entries.end() && started_for(entry->second, project)) {
            taken = std::move(entry->second);
            table.entries.erase(entry);
        }
    }
    // The pane was moved out under the lock and is ended outside it, so other session commands
    // need not wait. Since its entry is already erased, a second kill_session finds nothing to
    // end.
    if (taken) terminate_job(std::move(*taken));
    return Json(nullptr);
}

Result<Json> has_session(core::CommandCall& call) {
    auto task = call.args.string("task");
    auto project = call.args.optional_string("project");
    if (call.args.failed()) return call.args.failure();
    auto name = session_name(task);
    if (!name) return name.failure();
    auto& table = sessions();
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(*name);
    return Json(entry != table.entries.end() && started_for(entry->second, project) &&
                is_alive(*entry->second.handle.state));
}

Result<Json> list_sessions(core::CommandCall& call) {
    auto project = call.args.optional_string("project");
    if (call.args.failed()) return call.args.failure();
    Json names = Json::array();
    auto& table = sessions();
    std::lock_guard guard(table.lock);
    for (auto& [name, pane] : table.entries) {
        if (started_for(pane, project) && is_alive(*pane.handle.state)) names.push_back(name);
    }
    return names;
}

// The live sessions whose terminals stand quiet now, by name, with the question each shows:
// a window that opens a project learns what the quiet watch told before.
Result<Json> quiet_sessions(core::CommandCall& call) {
    auto project = call.args.optional_string("project");
    if (call.args.failed()) return call.args.failure();
    // Shared pointers are copied under the table's lock and read after it is released. They keep
    // each output valid even if its session is removed meanwhile, and the table's lock is never
    // held together with an output's lock.
    std::vector<std::pair<std::string, std::shared_ptr<PaneOutput>>> live;
    {
        auto& table = sessions();
        std::lock_guard guard(table.lock);
        for (auto& [name, pane] : table.entries) {
            if (started_for(pane, project) && is_alive(*pane.handle.state)) live.emplace_back(name, pane.handle.output);
        }
    }
    Json quiet = Json::object();
    for (const auto& [name, output] : live) {
        std::lock_guard guard(output->lock);
        if (auto question = quiet_question(*output)) quiet[name] = *question;
    }
    return quiet;
}

// Counts the slots taken on the whole machine, not this program's session table, so the number can
// differ from the length of list_sessions.
Result<Json> machine_agents(core::CommandCall&) { return Json(platform::count_taken_slots()); }

}  // namespace

void register_agent_commands(core::CommandTable& table) {
    using core::Runs;
    table.add("start_agent", Runs::async, start_agent);
    table.add("send_text", Runs::async, send_text);
    table.add("interrupt", Runs::async, interrupt);
    table.add("kill_session", Runs::async, kill_session);
    table.add("has_session", Runs::async, has_session);
    table.add("list_sessions", Runs::async, list_sessions);
    table.add("quiet_sessions", Runs::async, quiet_sessions);
    table.add("machine_agents", Runs::async, machine_agents);
}

}  // namespace varnok::host
