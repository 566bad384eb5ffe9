#pragma once
// The two process-wide tables of panes, `sessions` (card agents, under their
// session names) and `windows` (named command windows), and the lookups on
// them. A dead pane stays in its table until it is killed or replaced.

#include "base/result.hpp"
#include "host/sessions/pane.hpp"
#include "platform/thread_group.hpp"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace varnok::host {

struct PaneTable {
    PaneTable() = default;
    // Lets go of every pane's job, which ends its shell, so its exit waiter
    // returns; then joins the waiters.
    ~PaneTable();
    PaneTable(const PaneTable&) = delete;
    PaneTable& operator=(const PaneTable&) = delete;

    std::mutex lock;
    std::map<std::string, Pane> entries;
    platform::ThreadGroup exit_waiters;  // last: joined before the members above go
};

PaneTable& sessions();
PaneTable& windows();

// "varnok-" and the card id, once the id passes as a path component.
Result<std::string> session_name(std::string_view card_id);

// The desktop process's id, "-" and a counter; unique within this run.
std::string new_run_id();
// Digits, one "-", digits, nothing else.
bool is_run_id(std::string_view text);

// The session of a card, alive or dead; "no session: <name>" when none.
Result<PaneHandle> find_session(std::string_view card_id);
// The pane with that run id in `sessions`, then in `windows`.
std::optional<PaneHandle> find_run(std::string_view run_id);

// Ends a pane taken out of its table: it is released (so no died line is
// written for it), and its processes are ended and waited for (at most 5 s).
void terminate_job(Pane pane);

// Takes the window out of `windows` and ends it; an unknown name is no error.
void remove_window(const std::string& name);

}  // namespace varnok::host
