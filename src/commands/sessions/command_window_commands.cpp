/*
 * Opens, stops, lists, captures and watches command panes that live in a shared table keyed by
 * window name. Handlers that take arguments read them first and stop at the reader's error, then
 * validate names, and only then touch a pane. The windows() table has its own lock, which is
 * released before slower work such as cleaning captured text. Some commands address a pane by
 * window name, others by run id or either, and a well-formed target that matches nothing is an
 * ordinary answer (null, false or empty text) rather than a failure.
 */
#include "commands/sessions/command_window_commands.hpp"

#include "base/utf8.hpp"
#include "commands/sessions/at_target.hpp"
#include "core/command_table.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_root.hpp"
#include "host/sessions/capture_text.hpp"
#include "host/sessions/pane_spawn.hpp"
#include "host/sessions/pane_tables.hpp"

namespace varnok::host {
namespace {

Result<std::string> check_window_name(std::string_view window) {
    return env::check_path_component("window name", window);
}

// PATH comes from this process, or is empty when unset, and goes first; the requested variables
// follow in their order. The first name that check_env_name refuses fails the whole set. A PATH in
// the request is appended rather than merged, so the list then holds two PATH pairs.
Result<platform::EnvChanges> window_environment(const platform::EnvChanges& env) {
    platform::EnvChanges pairs{{"PATH", platform::Environment::process().text("PATH").value_or("")}};
    for (const auto& [name, value] : env) {
        if (auto checked = env::check_env_name(name); !checked) return checked.failure();
        pairs.emplace_back(name, value);
    }
    return pairs;
}

// Answers null once the command has started. A spawn error is not a command failure but a text
// value, for example "Running make failed:" with the error on the next line, so callers must look
// at the value to tell the two apart.
Result<Json> open_window(core::CommandCall& call) {
    auto window = call.args.string("window");
    auto cwd = call.args.string("cwd");
    auto env = call.args.environment("env");
    auto command = call.args.string("command");
    if (call.args.failed()) return call.args.failure();
    if (auto checked = check_window_name(window); !checked) return checked.failure();
    auto environment = window_environment(env);
    if (!environment) return environment.failure();
    // Runs after the name and environment checks, so a request they refuse leaves an existing
    // window of that name untouched.
    remove_window(window);
    PaneStart start{&windows(), window, true, cwd, std::move(*environment), command, std::nullopt, {}};
    auto started = spawn_in_pane(std::move(start), std::make_unique<Job>());
    if (!started) return Json("Running " + command + " failed:\n" + started.error());
    return Json(nullptr);
}

// The table is keyed by window name, so finding a run means scanning the entries. The name is
// returned as a copy and stays usable after the lock is released.
std::optional<std::string> window_of_run(const std::string& run_id) {
    auto& table = windows();
    std::lock_guard guard(table.lock);
    for (const auto& [name, pane] : table.entries) {
        if (pane.handle.run_id == run_id) return name;
    }
    return std::nullopt;
}

// A run id is first resolved to the window that currently holds it. When none does, nothing is
// removed and the answer is still null.
Result<Json> kill_window(core::CommandCall& call) {
    const At at = read_at(call.args);
    if (call.args.failed()) return call.args.failure();
    std::optional<std::string> name;
    if (at.kind == At::Kind::run) {
        if (!is_run_id(at.window)) return fail("not a run id: " + at.window);
        name = window_of_run(at.window);
    } else {
        if (auto checked = check_window_name(at.window); !checked) return checked.failure();
        name = at.window;
    }
    if (name) remove_window(*name);
    return Json(nullptr);
}

bool table_holds(PaneTable& table, const std::string& name) {
    std::lock_guard guard(table.lock);
    return table.entries.contains(name);
}

// A window takes precedence over a card when both are given. They look in different tables:
// windows() by the name itself, sessions() by the name that session_name derives from the card.
Result<Json> has_window(core::CommandCall& call) {
    auto card = call.args.optional_string("card");
    auto window = call.args.optional_string("window");
    if (call.args.failed()) return call.args.failure();
    if (window) {
        if (auto checked = check_window_name(*window); !checked) return checked.failure();
        return Json(table_holds(windows(), *window));
    }
    if (card) {
        auto name = session_name(*card);
        if (!name) return name.failure();
        return Json(table_holds(sessions(), *name));
    }
    return fail("no card and no window to ask about");
}

Result<Json> list_windows(core::CommandCall&) {
    Json names = Json::array();
    auto& table = windows();
    std::lock_guard guard(table.lock);
    for (const auto& [name, pane] : table.entries) names.push_back(name);
    return names;
}

// Has three outcomes: a failure for a malformed target, an empty optional for a valid target
// without a pane, and otherwise a copy of the handle that the caller can use without the table
// lock.
Result<std::optional<PaneHandle>> pane_at(const At& at) {
    if (at.kind == At::Kind::run) {
        if (!is_run_id(at.window)) return fail("not a run id: " + at.window);
        return find_run(at.window);
    }
    if (auto checked = check_window_name(at.window); !checked) return checked.failure();
    auto& table = windows();
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(at.window);
    if (entry == table.entries.end()) return std::optional<PaneHandle>();
    return std::optional<PaneHandle>(entry->second.handle);
}

Result<Json> capture(core::CommandCall& call) {
    const At at = read_at(call.args);
    if (call.args.failed()) return call.args.failure();
    auto pane = pane_at(at);
    if (!pane) return pane.failure();
    if (!*pane) return Json("");
    std::string raw;
    {
        auto& output = *(*pane)->output;
        // Only the copy happens under the output lock; decoding and cleaning work on `raw`
        // afterwards, so other users of the buffer wait no longer than the copy takes.
        std::lock_guard guard(output.lock);
        raw = output.buffer.bytes();
    }
    return Json(clean_capture(utf8_lossy(raw)));
}

// Takes no lock itself: the caller must hold state.lock, as watch_window does. The status text
// stays empty until an exit is recorded.
Json window_status(const std::string& run_id, const PaneState& state) {
    Json status = Json::object();
    status["id"] = run_id;
    status["dead"] = !is_alive(state.life);
    status["status"] = state.exit ? state.exit->status_text() : "";
    return status;
}

Result<Json> watch_window(core::CommandCall& call) {
    auto window = call.args.string("window");
    auto project = call.args.string("project");
    auto log_name = call.args.string("log");
    if (call.args.failed()) return call.args.failure();
    if (auto checked = check_window_name(window); !checked) return checked.failure();
    auto log = env::events_log_path(platform::Environment::process(), project, log_name);
    if (!log) return log.failure();
    auto& table = windows();
    std::lock_guard guard(table.lock);
    auto entry = table.entries.find(window);
    if (entry == table.entries.end()) return Json(nullptr);
    const auto& handle = entry->second.handle;
    // Taken while the table lock is held, and both last until the return, so the decision to watch
    // and the reported status describe the same moment.
    std::lock_guard state_guard(handle.state->lock);
    // A pane that is already dead gets no watch; the caller learns of its end from the returned
    // status.
    if (is_alive(handle.state->life)) handle.state->watch = Watch{window, *log};
    return window_status(handle.run_id, *handle.state);
}

// False means either alive or not found, since an unknown run is not reported as dead.
Result<Json> is_dead(core::CommandCall& call) {
    auto run = call.args.string("run");
    if (call.args.failed()) return call.args.failure();
    auto pane = find_run(run);
    return Json(pane && !is_alive(*pane->state));
}

}  // namespace

void register_command_window_commands(core::CommandTable& table) {
    using core::Runs;
    table.add("open_window", Runs::async, open_window);
    table.add("kill_window", Runs::async, kill_window);
    table.add("has_window", Runs::async, has_window);
    table.add("list_windows", Runs::async, list_windows);
    table.add("capture", Runs::async, capture);
    table.add("watch_window", Runs::async, watch_window);
    table.add("is_dead", Runs::async, is_dead);
}

}  // namespace varnok::host
