#pragma once
// The "died" line appended to an events log when a watched pane's process
// ends by itself.

#include "base/result.hpp"
#include "host/sessions/pane.hpp"

#include <string>

namespace varnok::host {

// "int", "term", "kill", ... for a signal number: its name without "SIG",
// in lower case; the number in decimal for one without a name.
std::string signal_name(int signal_number);

// {"at":<seconds>,"varnok":{"type":"died","window":..,"pane":..,"status":..,"signal":..}}
std::string died_line(const Watch& watch, const std::string& run_id, const ExitStatus& exit, long long at);

// Appends the line to the watch's log with one write; the log's directory
// must exist. Fails with "<log path>: <system error text>".
Result<void> write_died_event(const Watch& watch, const std::string& run_id, const ExitStatus& exit);

}  // namespace varnok::host
