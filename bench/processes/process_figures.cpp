// Figures of the host-process commands: what git_run adds to starting git
// (git_run refuses "--version", so both run the read-only "config user.name"),
// versions against its slowest probe, and how many lines a relay carries.

#include "assembly/command_registry.hpp"
#include "core/application.hpp"
#include "core/dispatcher.hpp"
#include "host/agents/credentials.hpp"
#include "host/env/adopt.hpp"
#include "host/env/program_lookup.hpp"
#include "host/processes/kid_process.hpp"
#include "host/processes/prerequisite_probes.hpp"
#include "platform/environment.hpp"
#include "support/immediate_loop.hpp"
#include "support/temp_dir.hpp"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <future>

namespace varnok {
namespace {

const std::string git_path = env::which("git", platform::Environment::process());

const std::vector<std::string> git_arguments = {"config", "user.name"};

// The floor: posix_spawn of git with its output piped and read, then waitpid.
void spawn_git_directly(benchmark::State& state) {
    for (auto _ : state) {
        int out[2];
        if (pipe(out) != 0) state.SkipWithError("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(git_path.c_str()), const_cast<char*>("-C"), const_cast<char*>("/tmp"),
                        const_cast<char*>("config"), const_cast<char*>("user.name"), nullptr};
        pid_t pid;
        posix_spawn(&pid, git_path.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char buffer[4096];
        while (read(out[0], buffer, sizeof buffer) > 0) {
        }
        close(out[0]);
        int status;
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(spawn_git_directly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The whole command: dispatch, arguments, allow-list, lookup, environment,
// the pool's hand-off, the launcher and the answer.
void git_run_command(benchmark::State& state) {
    testing::ImmediateLoop loop;
    core::Application application(loop, "/home/bench");
    core::Dispatcher dispatcher(application, app::build_command_table(), core::CommandTable());
    const Json payload{{"dir", "/tmp"}, {"args", git_arguments}};
    for (auto _ : state) {
        std::promise<bool> answered;
        dispatcher.dispatch(core::Invocation{"git_run", payload, "main", core::ReplyChannel([&](Result<Json> answer) {
                                                 answered.set_value(answer.ok());
                                             })});
        if (!answered.get_future().get()) state.SkipWithError("git_run failed");
    }
}
BENCHMARK(git_run_command)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Fake agents that answer their probes at once, first on PATH, before git.
struct FakeAgents {
    testing::TempDir bin;
    platform::Environment environment;

    FakeAgents() : environment(with_path_first(bin.path())) {
        for (std::string name : {"claude", "codex"}) {
            testing::write_file(bin / name,
                                "#!/bin/sh\ncase \"$1\" in --version) echo \"" + name +
                                    " 1.0\";; auth) echo '{\"loggedIn\":true}';; esac\n",
                                0755);
        }
    }

    static std::vector<std::string> with_path_first(const std::string& directory) {
        auto& ours = platform::Environment::process();
        return ours.for_child({{"PATH", directory + ":" + ours.text("PATH").value_or("/usr/bin:/bin")}});
    }
};

void one_probe(benchmark::State& state, const char* tool) {
    FakeAgents fakes;
    for (auto _ : state) benchmark::DoNotOptimize(host::tool_version(tool, fakes.environment));
}
BENCHMARK_CAPTURE(one_probe, claude, "claude")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(one_probe, codex, "codex")->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK_CAPTURE(one_probe, git, "git")->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The three version probes one after another, for comparison.
void probes_in_turn(benchmark::State& state) {
    FakeAgents fakes;
    for (auto _ : state) {
        for (const char* tool : {"claude", "codex", "git"}) {
            benchmark::DoNotOptimize(host::tool_version(tool, fakes.environment));
        }
    }
}
BENCHMARK(probes_in_turn)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void versions_answer(benchmark::State& state) {
    FakeAgents fakes;
    const bool login = state.range(0) != 0;
    for (auto _ : state) benchmark::DoNotOptimize(host::prerequisites(fakes.environment, env::Adopted{}, login));
}
BENCHMARK(versions_answer)->ArgName("login")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// A kid that prints `lines` short lines, relayed as events to a sink that
// serialises each one the way the test bridge does.
void relay_lines_to_events(benchmark::State& state) {
    const auto lines = state.range(0);
    size_t bytes = 0;
    for (auto _ : state) {
        core::EventHub events;
        host::Kids kids;
        std::promise<void> ended;
        events.add_sink([&](const core::Event& event) {
            bytes += event.json->size();
            if (event.name.ends_with(":exit")) ended.set_value();
        });
        host::KidSpec spec{"seq", {"1", std::to_string(lines)}, std::nullopt, std::nullopt,
                           &host::claude_credentials()};
        auto started = host::spawn_kid(events, kids, "bench", std::move(spec), "/tmp", {});
        if (!started) state.SkipWithError(started.error().c_str());
        ended.get_future().wait();
        kids.kill_kids();  // waits for the relay to be done with `events`
    }
    state.counters["lines_per_second"] = benchmark::Counter(static_cast<double>(lines * state.iterations()),
                                                            benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(bytes);
}
BENCHMARK(relay_lines_to_events)->Arg(200000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace varnok
