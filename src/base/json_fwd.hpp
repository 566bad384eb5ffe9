#pragma once
// The program's JSON type by name only: for headers that pass values along
// without building or reading them. Files that do include base/json.hpp.

#include <nlohmann/json_fwd.hpp>

namespace varnok {
using Json = nlohmann::ordered_json;
}
