#pragma once
// State the application owns for its whole life; commands reach it through
// the application handle.

#include "core/frontmost.hpp"
#include "core/relaunch_target.hpp"
#include "host/env/adopt.hpp"
#include "host/processes/kids.hpp"
#include "host/sessions/view_table.hpp"

#include <optional>

namespace varnok::core {

struct ManagedState {
    env::AdoptedState adopted;
    host::ViewTable view_table;
    host::Kids kids;
    // Registered by the set-up step once the event loop runs.
    std::optional<Frontmost> frontmost;
    // Set by the updater once a new copy is installed.
    RelaunchTarget relaunch;
    // A start asked for the capture panel and the main page has not taken the request yet.
    bool capture_asked = false;
};

}  // namespace varnok::core
