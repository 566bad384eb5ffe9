/*
 * Runs one setup line through sh -c in the given directory, under a time limit worked out for each
 * run, and answers its exit code and output. A line that fails or runs out of time still gets an
 * ordinary answer; only a run that could not be carried out is a command failure.
 */
#include "commands/processes/command_groups.hpp"
#include "commands/processes/run_output.hpp"
#include "core/command_table.hpp"
#include "host/env/program_lookup.hpp"
#include "platform/terminal/kept_run.hpp"

#include <charconv>

namespace varnok::host {
namespace {

constexpr int limit_minutes = 20;

// VARNOK_SETUP_LIMIT_MS shortens the limit for the tests; nothing else sets it.
std::chrono::milliseconds setup_limit(const platform::Environment& environment) {
    // The whole text must be a positive number that fits a long long. "1500" gives 1500 ms, while
    // "1500ms" stops before the end of the text and "0" is not positive, so both fall back to 20
    // minutes.
    if (auto text = environment.non_empty_text("VARNOK_SETUP_LIMIT_MS")) {
        long long milliseconds = 0;
        auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), milliseconds);
        if (error == std::errc() && end == text->data() + text->size() && milliseconds > 0) {
            return std::chrono::milliseconds(milliseconds);
        }
    }
    return std::chrono::minutes(limit_minutes);
}

Result<Json> run_setup(core::CommandCall& call) {
    auto cwd = call.args.string("cwd");
    auto command = call.args.string("command");
    if (call.args.failed()) return call.args.failure();

    auto& environment = platform::Environment::process();
    // Under a keeper, so that the time limit ends whatever the line started,
    // also what left its session.
    platform::ShellCommand shell{.program = env::which("sh", environment),
                                 .arguments = {"-c", std::move(command)},
                                 .environment = environment.for_child(),
                                 .directory = std::move(cwd),
                                 .directory_required = true,
                                 .name_in_errors = "sh"};
    const auto deadline = std::chrono::steady_clock::now() + setup_limit(environment);
    auto finished = platform::run_kept_to_end(shell, deadline);
    if (!finished) return finished.failure();
    // What the line printed before the deadline is kept: only the exit code is overwritten, and
    // the note goes after the stderr gathered so far.
    if (finished->timed_out) {
        finished->code = 124;
        finished->stderr_text +=
            "\nvarnok: still running after " + std::to_string(limit_minutes) + " minutes, so it was killed.\n";
    }
    return run_output_json(*finished);
}

}  // namespace

void register_setup_command(core::CommandTable& table) { table.add("run_setup", core::Runs::async, run_setup); }

}  // namespace varnok::host
