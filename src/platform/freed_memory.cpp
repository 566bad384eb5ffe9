/*
 * Trims the C library's heap with malloc_trim, leaving no padding at its top.
 */
#include "platform/freed_memory.hpp"

#include <malloc.h>

namespace varnok::platform {

void return_freed_memory() { malloc_trim(0); }

}  // namespace varnok::platform
