#pragma once
// State the application owns for its whole life; commands reach it through
// the application handle.

#include "host/env/adopt.hpp"

namespace varnok::app {

struct ManagedState {
    env::AdoptedState adopted;
};

}  // namespace varnok::app
