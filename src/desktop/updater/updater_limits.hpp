#pragma once
// The updater's limits, each with its reason.

#include <cstdint>

namespace varnok::shell::desktop::updater_limits {

// The manifest is a few hundred bytes; a server answering more is not ours.
inline constexpr uint64_t manifest_bytes = 1 << 20;
// A release is a few tens of megabytes; more fills the disk for nothing.
inline constexpr uint64_t artefact_bytes = uint64_t{1} << 30;
// Enough for a mirror or two, never a loop.
inline constexpr long redirects = 5;
// A server that does not answer within this is treated as down.
inline constexpr long connect_seconds = 30;
// A transfer that moves nothing for this long has stalled.
inline constexpr long stalled_seconds = 60;
// Progress is reported per this many bytes, so a fast download does not flood the page with events.
inline constexpr uint64_t progress_step = 256 * 1024;

}  // namespace varnok::shell::desktop::updater_limits
