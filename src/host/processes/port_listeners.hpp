#pragma once
// Whether a TCP port is held on this machine, asked of the system itself
// rather than of a program that lists processes (which may be missing, or
// not see the processes of other users).

#include <cstdint>

namespace varnok::host {

// True when something listens on the port: binding it on every IPv4 or on
// every IPv6 address is refused. Connections in their closing wait do not count.
bool tcp_port_held(uint16_t port);

}  // namespace varnok::host
