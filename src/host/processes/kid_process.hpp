#pragma once
// Starting an agent process with piped streams and relaying what it prints as
// events: "claude:<id>" per output line, "claude:<id>:err" per error line,
// "claude:<id>:exit" with {code, error} once, and "turns" around a turn's stay
// in the table.

#include "base/result.hpp"
#include "host/processes/kids.hpp"
#include "platform/environment.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::host {

class EventEmitter;

struct KidSpec {
    std::string program;  // "claude" or "codex"
    std::vector<std::string> args;
    std::optional<std::string> input;  // the whole input, after which it is closed
    std::optional<Turn> turn;
    const std::vector<std::string_view>* billing_variables;  // claude_credentials() or codex_credentials()
};

// Starts the kid in `cwd` with `env` on top of the application's environment and
// puts it in `kids`. Its events may come before this returns.
Result<void> spawn_kid(const EventEmitter& events, Kids& kids, const std::string& id, KidSpec spec,
                       const std::string& cwd, platform::EnvChanges env);

// Takes the kid out of the table and kills its process tree, then closes its
// input; its relay then reports the end as usual.
void kill_kid(Kids& kids, const std::string& id);

}  // namespace varnok::host
