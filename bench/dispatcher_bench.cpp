// The round trip of a sync command through the dispatcher inside the process:
// find the command, read its arguments, run the body, answer.

#include "assembly/command_registry.hpp"
#include "core/application.hpp"
#include "core/dispatcher.hpp"
#include "support/immediate_loop.hpp"

#include <benchmark/benchmark.h>

namespace varnok::app {
namespace {

void sync_command_round_trip(benchmark::State& state, const char* command, Json payload) {
    testing::ImmediateLoop loop;
    core::Application app(loop, "/home/bench");
    core::Dispatcher dispatcher(app, build_command_table(), core::CommandTable());
    size_t answered = 0;
    for (auto _ : state) {
        dispatcher.dispatch(core::Invocation{command, payload, "main", core::ReplyChannel([&](Result<Json> answer) {
                                                 answered += answer.ok();
                                                 benchmark::DoNotOptimize(answer);
                                             })});
    }
    if (answered != static_cast<size_t>(state.iterations())) state.SkipWithError("a call failed");
}

BENCHMARK_CAPTURE(sync_command_round_trip, owns_agents, "owns_agents", Json::object());
BENCHMARK_CAPTURE(sync_command_round_trip, billing_env, "billing_env", Json::object());
BENCHMARK_CAPTURE(sync_command_round_trip, machine_os, "machine_os", Json::object());

}  // namespace
}  // namespace varnok::app
