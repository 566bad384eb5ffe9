#pragma once
// State the application owns for its whole life; commands reach it through
// the application handle.

#include "host/env/adopt.hpp"
#include "host/processes/kids.hpp"
#include "host/sessions/ptys.hpp"

namespace varnok::app {

struct ManagedState {
    env::AdoptedState adopted;
    host::Ptys ptys;
    host::Kids kids;
};

}  // namespace varnok::app
