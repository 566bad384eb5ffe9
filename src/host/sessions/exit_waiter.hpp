#pragma once
// The thread that waits for a pane's shell to end, records the status, writes
// the "died" line of a watched pane and, for an agent session, closes its job.

#include "host/sessions/pane_tables.hpp"

#include <memory>
#include <string>

namespace varnok::host {

struct ExitWaiter {
    std::string run_id;
    std::string name;
    std::unique_ptr<platform::ShellWatch> shell;
    std::shared_ptr<PaneOutput> output;
    std::shared_ptr<PaneState> state;
    PaneTable* table;
    bool replace;  // command windows keep their job until they leave the table
};

// Starts the thread, one of the table's exit waiters; throws
// std::system_error when it cannot.
void start_exit_waiter(ExitWaiter waiter);

}  // namespace varnok::host
