#pragma once
// Small pieces for local stream sockets carrying JSON lines.

#include "base/result.hpp"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace varnok::platform {

// A listening socket at a filesystem path (mode 0600) or, for a name starting
// with '\0', in the abstract namespace.
Result<int> listen_unix(std::string_view address);
Result<int> connect_unix(std::string_view address);

// Accepts the next connection (close-on-exec), or answers -1. When the process
// or the system is out of descriptors or memory, the connection stays queued
// and the call pauses before answering, so a loop that retries does not spin.
int accept_client(int listener);

// The user id of the peer process, or -1 when the system cannot say.
uid_t peer_uid(int fd);

// Writes everything; false when the peer has gone.
bool write_all(int fd, std::string_view data);

// Reads up to and without the next line feed, keeping the rest in `pending`.
// False at the end of the stream or on an error.
bool read_line(int fd, std::string& pending, std::string& line);

}  // namespace varnok::platform
