#pragma once
// What an unpacked release may hold before it takes the running copy's place:
// files, folders and links that stay inside it, nothing else (no device, FIFO or
// socket), and each with the modes the app gives its own files, never the ones
// the archive names (no setuid, setgid or sticky bit, nothing writable by others).

#include "base/result.hpp"

#include <string>

namespace varnok::shell::desktop {

// Walks the unpacked folder without following a link. Refused, naming the first member
// that is not one the app installs; otherwise every file is set to 0755 (when any execute
// bit is set) or 0644, and every folder to 0755.
Result<void> settle_release_members(const std::string& folder);

}  // namespace varnok::shell::desktop
