#pragma once
// Starting one shell line in a new pane and entering it in a table.

#include "base/result.hpp"
#include "host/sessions/pane_tables.hpp"
#include "platform/environment.hpp"

#include <memory>
#include <optional>
#include <string>

namespace varnok::host {

struct PaneStart {
    PaneTable* table;
    std::string name;
    // false (agent sessions): a live pane of the name refuses the start, and
    // the job closes when the shell ends. true (command windows): any pane of
    // the name is replaced, and the job stays until the pane leaves the table.
    bool replace;
    std::string cwd;
    platform::EnvChanges env;
    std::string line;
    std::optional<Watch> watch;
    // The project an agent session is started for; empty for command windows.
    std::string owner;
};

// Runs "read -s -r _varnok; <line>" under bash on a new 80x24 terminal; the
// line waits at that gate until the shell is in its keeper. The job is the
// call's from the start: on any failure it is dropped with everything in it.
Result<void> spawn_in_pane(PaneStart start, std::unique_ptr<Job> job);

}  // namespace varnok::host
