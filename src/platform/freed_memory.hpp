#pragma once
// Giving freed heap memory back to the system.

namespace varnok::platform {

// The C library keeps the pages of freed heap blocks for later allocations.
// After a rare large block (a window's picture, a few megabytes) that is memory
// held for nothing: this hands every free page back.
void return_freed_memory();

}  // namespace varnok::platform
