#include "host/sessions/died_event.hpp"

#include "base/os_error.hpp"
#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace varnok::host {

std::string signal_name(int signal_number) {
    const char* abbreviation = sigabbrev_np(signal_number);
    if (!abbreviation) return std::to_string(signal_number);
    std::string name(abbreviation);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name;
}

// The values go in unescaped: "agent" or a checked window name, a run id,
// digits and a signal name hold nothing JSON escapes.
std::string died_line(const Watch& watch, const std::string& run_id, const ExitStatus& exit, long long at) {
    return "{\"at\":" + std::to_string(at) + ",\"varnok\":{\"type\":\"died\",\"window\":\"" + watch.window +
           "\",\"pane\":\"" + run_id + "\",\"status\":\"" + exit.status_text() + "\",\"signal\":\"" + exit.signal +
           "\"}}\n";
}

Result<void> write_died_event(const Watch& watch, const std::string& run_id, const ExitStatus& exit) {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const long long seconds = std::max<long long>(0, std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
    const std::string line = died_line(watch, run_id, exit, seconds);
    // The agent can write where its log lies: a FIFO put there must not hold the pane's end for ever.
    const auto file = platform::open_regular_file(watch.log, O_WRONLY | O_APPEND | O_CREAT);
    if (!file) return fail(platform::regular_file_failure(watch.log, errno));
    const ssize_t written = write(file.get(), line.data(), line.size());
    const int error = errno;
    if (written < 0) return fail(os_failure(watch.log, error));
    if (static_cast<size_t>(written) != line.size()) return fail(watch.log + ": short write");
    return {};
}

}  // namespace varnok::host
