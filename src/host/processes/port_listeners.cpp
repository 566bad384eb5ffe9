/*
 * Finds out whether a port is taken by trying to bind it on the wildcard address, first for IPv4
 * and then, if that succeeds, for IPv6. The probe socket never listens and is closed on return, so
 * the answer holds only for that moment.
 */
#include "host/processes/port_listeners.hpp"

#include "platform/spawn/unique_fd.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

namespace varnok::host {
namespace {

bool bind_refused(int family, uint16_t port) {
    platform::UniqueFd probe(socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!probe) return false;  // no such address family here
    const int on = 1;
    // Lets the bind past connections that are closing; a listener still refuses it.
    setsockopt(probe.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (family == AF_INET6) {
        // Keeps the two probes apart: a dual-stack socket would also collide with an IPv4
        // listener.
        setsockopt(probe.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(port);
        // Only EADDRINUSE means held. Another refusal, such as EACCES on a privileged port, gives
        // false.
        return bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    address.sin_port = htons(port);
    return bind(probe.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno == EADDRINUSE;
}

}  // namespace

bool tcp_port_held(uint16_t port) { return bind_refused(AF_INET, port) || bind_refused(AF_INET6, port); }

}  // namespace varnok::host
