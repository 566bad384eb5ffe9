#pragma once
// Machine-wide agent slots: one lock file per slot index in a directory that
// every instance and every user of the machine shares. A slot is taken while
// some process holds an open-file-description write lock on its file, so a
// slot frees itself when its holder dies, however it dies.

#include "base/result.hpp"
#include "platform/spawn/unique_fd.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace varnok::platform {

// "/tmp/varnok-agent-slots", or VARNOK_SLOT_DIR (tests only).
std::string slot_directory();

// A held slot; the lock goes with the descriptor when this is destroyed.
class SlotLock {
public:
    SlotLock(uint32_t index, UniqueFd fd) : index_(index), fd_(std::move(fd)) {}

    uint32_t index() const { return index_; }

private:
    uint32_t index_;
    UniqueFd fd_;
};

// Takes the lowest free slot index; nothing when every index is taken.
// Errors: "slot directory: ..." or "slot <index>: ..." with the system's text.
Result<std::optional<std::unique_ptr<SlotLock>>> claim_slot();

// How many of the slots 0 to 255 are held by anyone on the machine.
int count_taken_slots();

}  // namespace varnok::platform
