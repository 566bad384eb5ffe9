#pragma once
// JSON everywhere in the program keeps keys in the order they were set.

#include <nlohmann/json.hpp>

namespace varnok {
using Json = nlohmann::ordered_json;
}
