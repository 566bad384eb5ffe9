#pragma once
// {code, stdout, stderr}: what a finished program printed, as the commands answer it.

#include "base/json.hpp"
#include "platform/spawn/spawn.hpp"

namespace varnok::host {

inline Json run_output_json(const platform::Finished& finished) {
    Json output = Json::object();
    output["code"] = finished.code;
    output["stdout"] = finished.stdout_text;
    output["stderr"] = finished.stderr_text;
    return output;
}

}  // namespace varnok::host
