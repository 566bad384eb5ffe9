#include "mcp/serve_stdio.hpp"

#include <unistd.h>

namespace varnok::mcp {

Result<void> serve_stdio() {
    // Until the protocol is served, standard input is read to its end.
    char buffer[4096];
    while (read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    return {};
}

}  // namespace varnok::mcp
