#include "host/sessions/exit_waiter.hpp"

#include "host/sessions/died_event.hpp"

#include <chrono>
#include <cstdio>

namespace varnok::host {
namespace {

// How long the end waits for output still on its way when a process that outlived the shell keeps
// the terminal open (a job left running in the background).
constexpr auto drain_limit = std::chrono::seconds(2);

ExitStatus exit_status(const platform::ShellEnd& end) {
    if (end.signal != 0) return ExitStatus{std::nullopt, signal_name(end.signal)};
    return ExitStatus{end.code, ""};
}

// Lets the last output reach the buffer: the reader reads on until every process has let go of the
// terminal, and only then is the pane's end recorded (a capture taken then has all of it).
void wait_drained(PaneOutput& output) {
    std::unique_lock guard(output.lock);
    output.reader_stopped.wait_for(guard, drain_limit, [&] { return output.read_to_end; });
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

void start_exit_waiter(ExitWaiter waiter) {
    PaneTable& table = *waiter.table;
    table.exit_waiters.start([waiter = std::make_shared<ExitWaiter>(std::move(waiter))] { run(std::move(*waiter)); });
}

}  // namespace varnok::host
