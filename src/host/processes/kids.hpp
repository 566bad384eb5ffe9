#pragma once

namespace varnok::host {

// The table of agent processes the application started.
class Kids {};

}  // namespace varnok::host
