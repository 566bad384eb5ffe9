#include "host/sessions/exit_waiter.hpp"

#include "host/sessions/died_event.hpp"

#include <chrono>
#include <cstdio>
#include <thread>

namespace varnok::host {
namespace {

constexpr auto settle_limit = std::chrono::milliseconds(500);
constexpr auto settle_poll = std::chrono::milliseconds(20);

ExitStatus exit_status(const platform::ShellEnd& end) {
    if (end.signal != 0) return ExitStatus{std::nullopt, signal_name(end.signal)};
    return ExitStatus{end.code, ""};
}

// Lets the last output reach the buffer: until the byte count stops growing
// between two polls, at most half a second.
void wait_drained(PaneOutput& output) {
    const auto deadline = std::chrono::steady_clock::now() + settle_limit;
    std::optional<uint64_t> previous;
    while (std::chrono::steady_clock::now() < deadline) {
        uint64_t bytes;
        {
            std::lock_guard guard(output.lock);
            bytes = output.bytes;
        }
        if (previous == bytes) return;
        previous = bytes;
        std::this_thread::sleep_for(settle_poll);
    }
}

// An agent session's slot and leftover processes go with its shell, unless
// the entry under its name is already another start's.
void close_session_job(PaneTable& table, const std::string& name, const std::string& run_id) {
    std::unique_ptr<Job> closed;
    {
        std::lock_guard guard(table.lock);
        auto entry = table.entries.find(name);
        if (entry != table.entries.end() && entry->second.handle.run_id == run_id) {
            mark_released(*entry->second.handle.state);
            closed = std::move(entry->second.job);
        }
    }
}

void run(ExitWaiter waiter) {
    const ExitStatus status = exit_status(waiter.shell->wait());
    wait_drained(*waiter.output);
    std::optional<Watch> watch;
    {
        std::lock_guard guard(waiter.state->lock);
        waiter.state->exit = status;
        // A pane released meanwhile (killed or replaced) did not end by itself.
        if (advance(*waiter.state, PaneLife::ended)) watch.swap(waiter.state->watch);
    }
    if (watch) {
        // A log that cannot be written must not keep the slot taken: report
        // it and go on.
        auto written = write_died_event(*watch, waiter.run_id, status);
        if (!written) std::fprintf(stderr, "varnok: %s\n", written.error().c_str());
    }
    if (!waiter.replace) close_session_job(*waiter.table, waiter.name, waiter.run_id);
}

}  // namespace

void start_exit_waiter(ExitWaiter waiter) { std::thread(run, std::move(waiter)).detach(); }

}  // namespace varnok::host
