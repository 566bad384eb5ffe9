#include "host/processes/kid_process.hpp"

#include "base/json.hpp"
#include "base/os_error.hpp"
#include "host/agents/codex_config.hpp"
#include "host/agents/credentials.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/program_lookup.hpp"
#include "host/event_emitter.hpp"
#include "host/processes/line_relay.hpp"
#include "host/processes/stdin_writer.hpp"
#include "platform/spawn/pipe.hpp"
#include "platform/terminal/keeper.hpp"

#include <signal.h>

#include <cerrno>
#include <chrono>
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

// A kid killed by a signal has no exit code of its own.
Json exit_payload(const platform::ShellEnd& end) {
    return Json{{"code", end.code ? Json(*end.code) : Json(nullptr)}, {"error", nullptr}};
}

// Everything one kid's output relay owns.
struct Relay {
    const EventEmitter& events;
    Kids& kids;
    std::string id;
    std::shared_ptr<platform::Keeper> keeper;
    std::unique_ptr<platform::ShellWatch> watch;
    bool has_turn;
    platform::UniqueFd output;
    platform::UniqueFd errors;
    std::shared_ptr<StdinWriter> input;  // the whole input of a kid that takes no more
};

// A started kid: its keeper, the report of its end and our ends of its streams.
struct StartedKid {
    std::shared_ptr<platform::Keeper> keeper;
    std::unique_ptr<platform::ShellWatch> watch;
    platform::UniqueFd stdin_pipe;
    platform::UniqueFd stdout_pipe;
    platform::UniqueFd stderr_pipe;
};

// Starts the kid under a keeper of its own, so that its whole tree ends with
// it, also with the desktop process however that ends.
Result<StartedKid> start_under_keeper(const KidSpec& spec, const std::string& cwd, const platform::EnvChanges& env) {
    auto& environment = platform::Environment::process();
    const std::string program = env::which(spec.program, environment);
    // A name that no PATH lookup found must not run a file of that name from the working directory.
    if (program.find('/') == std::string::npos) return fail(os_failure(spec.program, ENOENT));
    auto input = platform::make_pipe(spec.program);
    if (!input) return input.failure();
    auto output = platform::make_pipe(spec.program);
    if (!output) return output.failure();
    auto errors = platform::make_pipe(spec.program);
    if (!errors) return errors.failure();

    platform::ShellCommand command{.program = program,
                                   .arguments = spec.args,
                                   .environment = environment.for_child(env),
                                   .directory = cwd,
                                   .directory_required = true,
                                   .name_in_errors = spec.program};
    auto started = platform::start_keeper(
        command, {input->read_end.get(), output->write_end.get(), errors->write_end.get(), false});
    if (!started) return started.failure();
    return StartedKid{std::move(started->keeper), std::move(started->watch), std::move(input->write_end),
                      std::move(output->read_end), std::move(errors->read_end)};
}

void relay_errors(const EventEmitter& events, const std::string& name, platform::UniqueFd errors, int stop) {
    relay_lines(errors.get(), stop, [&](std::string line) { events.emit(name, Json(std::move(line))); });
}

// How the kid ended. Once its table is going away the kid's tree is ended
// first, as nothing would wait for the kid after this relay. What the kid
// left running ends with it.
platform::ShellEnd wait_for_kid(platform::Keeper& keeper, platform::ShellWatch& watch, int stop) {
    if (!watch.ends_before(stop)) {
        keeper.release();
        // A keeper stopped by a signal from below would never tell: the table's end does not wait for it.
        if (!watch.ends_by(std::chrono::steady_clock::now() + kid_tree_end_limit)) return {std::nullopt, SIGKILL};
    }
    const platform::ShellEnd end = watch.wait();
    keeper.release();
    keeper.wait_gone(kid_tree_end_limit);
    return end;
}

void relay_output(Relay relay, int stop) {
    const std::string name = "claude:" + relay.id;
    std::thread error_relay(relay_errors, std::cref(relay.events), name + ":err", std::move(relay.errors), stop);
    relay_lines(relay.output.get(), stop, [&](std::string line) { relay.events.emit(name, Json(std::move(line))); });
    relay.output.reset();
    error_relay.join();

    relay.kids.remove_process(relay.id, *relay.keeper);  // gone already after a kill
    if (relay.has_turn) relay.events.emit("turns", nullptr);
    const auto end = wait_for_kid(*relay.keeper, *relay.watch, stop);
    relay.input.reset();
    relay.events.emit(name + ":exit", exit_payload(end));
}

}  // namespace

Result<void> spawn_kid(const EventEmitter& events, Kids& kids, const std::string& id, KidSpec spec,
                       const std::string& cwd, platform::EnvChanges env) {
    if (!is_valid_event_name("claude:" + id)) return fail("not an agent process id: " + id);
    if (auto policy = apply_billing_policy(spec, env); !policy) return policy;
    if (auto names = check_env_names(env); !names) return names;

    auto child = start_under_keeper(spec, cwd, env);
    if (!child) return child.failure();

    auto writer = std::make_shared<StdinWriter>(std::move(child->stdin_pipe));
    std::shared_ptr<StdinWriter> whole_input;
    if (spec.input) {
        (void)writer->write(std::move(*spec.input));
        writer->close_when_written();
        whole_input = std::move(writer);
    }

    const bool has_turn = spec.turn.has_value();
    auto relay = std::make_shared<Relay>(Relay{events, kids, id, child->keeper, std::move(child->watch), has_turn,
                                               std::move(child->stdout_pipe), std::move(child->stderr_pipe),
                                               std::move(whole_input)});
    kids.insert(id, Kid{std::move(child->keeper), std::move(writer), std::move(spec.turn)});
    if (has_turn) events.emit("turns", nullptr);
    kids.start_relay([relay](int stop) { relay_output(std::move(*relay), stop); });
    return {};
}

void kill_kid(Kids& kids, const std::string& id) {
    auto kid = kids.remove(id);
    if (!kid) return;
    kid->keeper->release();
    // Its input closes only then: a kid that sees its input end first could end by itself.
    kid->keeper->wait_gone(kid_tree_end_limit);
}

}  // namespace varnok::host
