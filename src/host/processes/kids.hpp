#pragma once

namespace varnok::host {

// The table of agent processes the application started.
class Kids {
public:
    // Kills the process tree of every agent process in the table.
    void kill_kids() {}
};

}  // namespace varnok::host
