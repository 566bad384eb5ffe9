#pragma once
// JSON everywhere in the program keeps keys in the order they were set.

#include "base/json_fwd.hpp"

#include <stdexcept>

namespace varnok {
[[noreturn]] inline void json_misuse() { throw std::logic_error("a JSON value was read where there is none"); }
}  // namespace varnok

// What the library only asserts (reading a key that a const object lacks, above all) throws in
// every build: unchecked, such a read takes whatever lies past the object's storage.
#define JSON_ASSERT(condition) ((condition) ? static_cast<void>(0) : ::varnok::json_misuse())

#include <nlohmann/json.hpp>
