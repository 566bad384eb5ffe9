#pragma once
// A listening TCP socket on 127.0.0.1, on a port the system picks.

#include <cstdint>

namespace varnok::testing {

struct LoopbackListener {
    int fd;
    uint16_t port;
};

LoopbackListener listen_on_loopback();

}  // namespace varnok::testing
