#include "host/processes/kid_process.hpp"

#include "base/json.hpp"
#include "host/agents/codex_config.hpp"
#include "host/agents/credentials.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/program_lookup.hpp"
#include "host/event_emitter.hpp"
#include "host/processes/line_relay.hpp"
#include "host/processes/stdin_writer.hpp"
#include "platform/process_liveness.hpp"
#include "platform/spawn/spawn.hpp"

#include <thread>

namespace varnok::host {
namespace {

Result<void> apply_billing_policy(KidSpec& spec, platform::EnvChanges& env) {
    auto pass = credentials_reach_agents();
    if (!pass) return pass.failure();
    // Passed credentials are inherited as they are (an unset one stays unset).
    if (!*pass) {
        auto cleared = pass_or_clear_credentials(*spec.billing_variables, false);
        env.insert(env.end(), cleared.begin(), cleared.end());
    }
    // Codex reads a passed provider address only as configuration, given right after its subcommand.
    if (auto address = base_url_override(*pass); address && spec.program == "codex" && !spec.args.empty()) {
        spec.args.insert(spec.args.begin() + 1, {"-c", *address});
    }
    return {};
}

Result<void> check_env_names(const platform::EnvChanges& env) {
    for (const auto& [name, value] : env) {
        if (auto checked = env::check_env_name(name); !checked) return checked;
    }
    return {};
}

Json exit_payload(const Result<int>& wait_status) {
    Json payload = Json::object();
    if (!wait_status) {
        payload["code"] = nullptr;
        payload["error"] = wait_status.error();
        return payload;
    }
    // A kid killed by a signal has no exit code of its own.
    auto code = platform::normal_exit_code(*wait_status);
    payload["code"] = code ? Json(*code) : Json(nullptr);
    payload["error"] = nullptr;
    return payload;
}

// Everything one kid's output relay owns.
struct Relay {
    const EventEmitter& events;
    Kids& kids;
    std::string id;
    pid_t pid;
    bool has_turn;
    platform::UniqueFd output;
    platform::UniqueFd errors;
    std::shared_ptr<StdinWriter> input;  // the whole input of a kid that takes no more
};

void relay_errors(const EventEmitter& events, const std::string& name, platform::UniqueFd errors, int stop) {
    relay_lines(errors.get(), stop, [&](std::string line) { events.emit(name, Json(std::move(line))); });
}

// The kid's wait status. Once its table is going away the kid's tree is ended
// first, as nothing would reap the kid after this relay.
Result<int> wait_for_kid(pid_t pid, int stop) {
    if (!platform::ends_before_stop(pid, stop)) platform::kill_tree(pid);
    return platform::wait_for_exit(pid);
}

void relay_output(Relay relay, int stop) {
    const std::string name = "claude:" + relay.id;
    std::thread error_relay(relay_errors, std::cref(relay.events), name + ":err", std::move(relay.errors), stop);
    relay_lines(relay.output.get(), stop, [&](std::string line) { relay.events.emit(name, Json(std::move(line))); });
    relay.output.reset();
    error_relay.join();

    relay.kids.remove_process(relay.id, relay.pid);  // gone already after a kill
    if (relay.has_turn) relay.events.emit("turns", nullptr);
    auto status = wait_for_kid(relay.pid, stop);
    relay.input.reset();
    relay.events.emit(name + ":exit", exit_payload(status));
}

}  // namespace

Result<void> spawn_kid(const EventEmitter& events, Kids& kids, const std::string& id, KidSpec spec,
                       const std::string& cwd, platform::EnvChanges env) {
    if (!is_valid_event_name("claude:" + id)) return fail("not an agent process id: " + id);
    if (auto policy = apply_billing_policy(spec, env); !policy) return policy;
    if (auto names = check_env_names(env); !names) return names;

    auto& environment = platform::Environment::process();
    platform::SpawnOptions options;
    options.program = env::which(spec.program, environment);
    options.args = std::move(spec.args);
    options.environment = environment.for_child(env);
    options.cwd = cwd;
    options.pipe_stdin = true;
    auto child = platform::spawn(options);
    if (!child) return fail(spec.program + ": " + child.error());

    auto writer = std::make_shared<StdinWriter>(std::move(child->stdin_pipe));
    std::shared_ptr<StdinWriter> whole_input;
    if (spec.input) {
        (void)writer->write(std::move(*spec.input));
        writer->close_when_written();
        whole_input = std::move(writer);
    }

    const bool has_turn = spec.turn.has_value();
    auto relay = std::make_shared<Relay>(Relay{events, kids, id, child->pid, has_turn, std::move(child->stdout_pipe),
                                               std::move(child->stderr_pipe), std::move(whole_input)});
    kids.insert(id, Kid{child->pid, std::move(writer), std::move(spec.turn)});
    if (has_turn) events.emit("turns", nullptr);
    kids.start_relay([relay](int stop) { relay_output(std::move(*relay), stop); });
    return {};
}

void kill_kid(Kids& kids, const std::string& id) {
    auto kid = kids.remove(id);
    if (!kid) return;
    platform::kill_tree(kid->pid);
}

}  // namespace varnok::host
