/*
 * Starting a pane puts a shell on a new terminal with its line held behind a silent read, opens
 * that gate, and then enters the pane in its table. The reader thread starts with the Terminal,
 * after the gate has been opened. Entering the pane, moving it to running and starting its exit
 * waiter happen under one hold of the table's lock. Failures before the pane is entered come back
 * as a Result, with the job dropped on the way out.
 */
#include "host/sessions/pane_spawn.hpp"

#include "host/env/program_lookup.hpp"
#include "host/sessions/exit_waiter.hpp"
#include "platform/file_status.hpp"

#include <unistd.h>

#include <chrono>
#include <system_error>
#include <thread>

namespace varnok::host {
namespace {

constexpr uint16_t start_cols = 80;
constexpr uint16_t start_rows = 24;
constexpr auto gate_wait_limit = std::chrono::seconds(2);

std::optional<std::string> home_in(const std::vector<std::string>& environment) {
    for (const auto& entry : environment) {
        if (entry.starts_with("HOME=")) return entry.substr(5);
    }
    return std::nullopt;
}

platform::ShellCommand shell_command(const std::string& shell, const PaneStart& start) {
    platform::EnvChanges changes{{"TERM", "xterm-256color"}};
    changes.insert(changes.end(), start.env.begin(), start.env.end());
    platform::ShellCommand command{.program = shell,
                                   .arguments = {"-c", "read -s -r _varnok; " + start.line},
                                   .environment = platform::Environment::process().for_child(changes)};
    // A missing folder falls back to the HOME the child itself will see; when that is no directory
    // either, the command's directory stays unset.
    if (platform::is_directory(start.cwd)) {
        command.directory = start.cwd;
    } else if (auto home = home_in(command.environment); home && platform::is_directory(*home)) {
        command.directory = *home;
    }
    return command;
}

// The gate's carriage return is written once the shell's silent read has
// switched echo off, so it never shows in the output. A shell that never
// gets there still gets its line started.
Result<void> open_start_gate(platform::Pty& pty) {
    const auto deadline = std::chrono::steady_clock::now() + gate_wait_limit;
    // Polls every half millisecond, for two seconds at most.
    while (!pty.echo_off() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return pty.write("\r");
}

// Enters the pane, or answers why not; called with the table locked.
Result<void> insert_pane(PaneStart& start, Pane& pane) {
    auto& entries = start.table->entries;
    auto existing = entries.find(start.name);
    if (existing != entries.end()) {
        // Without replace, a pane that has ended gives way to the new one and only a living one is
        // a duplicate.
        if (!start.replace && is_alive(*existing->second.handle.state)) {
            return fail("duplicate session: " + start.name);
        }
        // Marked before it is erased, so the old pane's exit waiter can no longer advance it to
        // ended and writes no "died" line.
        mark_released(*existing->second.handle.state);
        entries.erase(existing);
    }
    entries.emplace(start.name, std::move(pane));
    return {};
}

}  // namespace

Result<void> spawn_in_pane(PaneStart start, std::unique_ptr<Job> job) {
    auto pair = platform::open_pty(start_cols, start_rows);
    if (!pair) return pair.failure();
    auto pty = std::make_shared<platform::Pty>(platform::UniqueFd(pair->master));
    auto shell = env::find_sh(platform::Environment::process());
    if (!shell) {
        close(pair->slave);
        return shell.failure();
    }
    auto started = platform::start_keeper(shell_command(*shell, start), pair->slave);
    // Closed whether or not the keeper started: a slave end left open here would keep the reader
    // from seeing the terminal's end.
    close(pair->slave);
    if (!started) return started.failure();
    job->keeper = std::move(started->keeper);

    const std::string run_id = new_run_id();
    if (auto gate = open_start_gate(*pty); !gate) {
        // The terminal's end would let the line through its gate: the job goes first.
        job->terminate(job_end_limit);
        return gate.failure();
    }

    auto output = std::make_shared<PaneOutput>();
    auto state = std::make_shared<PaneState>();
    state->watch = std::move(start.watch);
    try {
        Pane pane{std::move(job), PaneHandle{run_id, std::make_shared<Terminal>(pty, output), output, state},
                  std::move(start.owner)};
        // Taken after the pane is built, so on a refusal the lock is released before the pane and
        // its job are destroyed.
        std::lock_guard guard(start.table->lock);
        if (auto inserted = insert_pane(start, pane); !inserted) return inserted;
        {
            std::lock_guard state_guard(state->lock);
            advance(*state, PaneLife::running);
        }
        // Started once the life is running, so ended can only follow it. If the shell ends at
        // once, close_session_job still waits for the table's lock and finds the entry in place.
        start_exit_waiter(ExitWaiter{run_id, start.name, std::move(started->watch), output, state, start.table,
                                     start.replace});
    } catch (const std::system_error&) {
        return fail("failed to spawn thread");
    }
    return {};
}

}  // namespace varnok::host
