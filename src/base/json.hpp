#pragma once
// JSON everywhere in the program keeps keys in the order they were set.

#include "base/json_fwd.hpp"

#include <nlohmann/json.hpp>
