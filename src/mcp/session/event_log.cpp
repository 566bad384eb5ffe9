#include "mcp/session/event_log.hpp"

#include "base/os_error.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_layout.hpp"
#include "mcp/board/board_scan.hpp"
#include "mcp/board/readers.hpp"
#include "mcp/text/json_text.hpp"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>

namespace varnok::mcp {
namespace {

constexpr std::string_view no_project_text =
    "This session knows no project, so there is no event log to write to and nothing was filed. "
    "The app names the project when it starts an agent; start this session from the app.";

Result<int64_t> unix_seconds() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    if (seconds < 0) return fail("the system clock is set before 1970");
    return seconds;
}

// One append of the whole line; O_APPEND makes each write land at the end, whole,
// beside the other writers of the same log.
Result<void> append_line(const std::string& path, const std::string& line) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail(os_failure(path, errno));
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t count = ::write(fd, line.data() + written, line.size() - written);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) {
            const int error = count < 0 ? errno : EIO;
            ::close(fd);
            return fail(os_failure(path, error));
        }
        written += static_cast<size_t>(count);
    }
    ::close(fd);
    return {};
}

// The app applies no line while its board's frame is one it cannot read (it would write the
// board over), so nothing is filed then: the agent hears why instead of a receipt.
Result<void> check_board_frame(const McpContext& context) {
    if (context.project.empty()) return {};
    const std::string path = env::board_file(context.project);
    auto text = read_text_file(path);
    if (!text) return {};  // a missing board is the empty one; other faults are the readers' to tell
    const std::string fault = board_frame_fault(*text);
    if (fault.empty()) return {};
    return fail(path + ": " + fault + ". The app writes nothing into this board until a person mends the file, so nothing was filed.");
}

}  // namespace

Result<std::string> own_log_path(const McpContext& context) {
    if (context.events.empty()) return fail(std::string(no_project_text));
    const bool card_log = context.role != Role::assistant && !context.task.empty();
    if (!card_log) return env::event_log_file(context.events, "assistant");
    // The card id becomes a file name, so it may not lead out of the events directory.
    auto name = env::check_path_component("card id", context.task);
    if (!name) return name.failure();
    return env::event_log_file(context.events, *name);
}

Result<void> file_event(const McpContext& context, const Json& event) {
    auto seconds = unix_seconds();
    if (!seconds) return seconds.failure();
    auto path = own_log_path(context);
    if (!path) return path.failure();
    if (auto frame = check_board_frame(context); !frame) return frame.failure();
    Json line = Json::object();
    line["at"] = *seconds;
    line["varnok"] = event;
    return append_line(*path, compact_json(line) + "\n");
}

std::string new_id() {
    unsigned char bytes[4];
    size_t filled = 0;
    while (filled < sizeof bytes) {
        const ssize_t count = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (count > 0) filled += static_cast<size_t>(count);
    }
    constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (unsigned char byte : bytes) {
        id += digits[byte >> 4];
        id += digits[byte & 0x0F];
    }
    return id;
}

Result<Json> file_proposal(const McpContext& context, std::string_view tool, const Json& args,
                           std::string_view asked) {
    const std::string id = new_id();
    Json event = Json::object();
    event["type"] = "propose";
    event["id"] = id;
    event["tool"] = tool;
    event["args"] = args;
    auto filed = file_event(context, event);
    if (!filed) return filed.failure();
    Json receipt = Json::object();
    receipt["proposal"] = id;
    receipt["status"] = "waiting for the human";
    receipt["asked"] = asked;
    receipt["note"] = "Nothing has changed. " + std::string(LOG_PICKUP_NOTE) +
                      " It puts the question to the human with what it would cost. End your turn — you will hear back "
                      "only if they say no.";
    return receipt;
}

}  // namespace varnok::mcp
