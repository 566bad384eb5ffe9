#pragma once
// The updater's limits, each with its reason.

#include <cstdint>

namespace varnok::shell::desktop::updater_limits {

// The manifest is a few hundred bytes; a server answering more is not ours.
inline constexpr uint64_t manifest_bytes = 1 << 20;
// A release is a few tens of megabytes; more fills the disk for nothing.
inline constexpr uint64_t artefact_bytes = uint64_t{1} << 30;
// Progress is reported per this many bytes, so a fast download does not flood the page with events.
inline constexpr uint64_t progress_step = 256 * 1024;

}  // namespace varnok::shell::desktop::updater_limits
