#include "desktop/updater/https_fetch.hpp"

#include "base/os_error.hpp"
#include "platform/environment.hpp"
#include "platform/files_beneath.hpp"
#include "platform/spawn/spawn.hpp"
#include "transfer/protocol.hpp"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace varnok::shell::desktop {
namespace {

// The length line is a few bytes; more before a newline is not the transfer speaking.
constexpr size_t longest_length_line = 64;
// The transfer's failure is one line.
constexpr size_t longest_failure = 4096;

// Where the body goes: a failure stops the transfer.
using BodySink = std::function<Result<void>(const char*, size_t)>;

ssize_t read_some(int fd, char* buffer, size_t size) {
    ssize_t got;
    do got = read(fd, buffer, size);
    while (got < 0 && errno == EINTR);
    return got;
}

// Reads the length line, then passes the rest of standard output to `sink`;
// answers whether the length line came.
Result<bool> read_body(int out, const std::function<void(std::optional<uint64_t>)>& started, const BodySink& sink) {
    std::string head;
    bool in_body = false;
    char buffer[64 * 1024];
    for (ssize_t got; (got = read_some(out, buffer, sizeof buffer)) != 0;) {
        if (got < 0) return fail(os_failure("could not read the HTTPS transfer", errno));
        const char* data = buffer;
        size_t length = static_cast<size_t>(got);
        if (!in_body) {
            const char* newline = static_cast<const char*>(memchr(data, '\n', length));
            const size_t taken = newline ? static_cast<size_t>(newline - data) : length;
            head.append(data, taken);
            if (head.size() > longest_length_line) return fail("the HTTPS transfer sent no length line");
            if (!newline) continue;
            auto parsed = transfer::parse_length_line(head);
            if (!parsed) return fail("the HTTPS transfer sent no length line");
            started(*parsed);
            in_body = true;
            data += taken + 1;
            length -= taken + 1;
        }
        if (length == 0) continue;
        if (auto passed = sink(data, length); !passed) return passed.failure();
    }
    return in_body;
}

// Standard error to its end (so the transfer never waits on a full pipe), its start kept.
std::string read_failure(int err) {
    std::string text;
    char buffer[1024];
    for (ssize_t got; (got = read_some(err, buffer, sizeof buffer)) > 0;) {
        if (text.size() < longest_failure) text.append(buffer, std::min(static_cast<size_t>(got), longest_failure - text.size()));
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

Result<void> run_transfer(const std::string& url, const HttpsOptions& options,
                          const std::function<void(std::optional<uint64_t>)>& started, const BodySink& sink) {
    platform::SpawnOptions spawn_options;
    spawn_options.program = options.transfer_program;
    spawn_options.args = {transfer::mode_argument, url, std::to_string(options.largest_body),
                          options.certificate_authorities};
    // The user's proxy settings reach the transfer through its environment.
    spawn_options.environment = platform::Environment::process().for_child();
    auto child = platform::spawn(spawn_options);
    if (!child) return fail("could not start the HTTPS transfer: " + child.error());
    auto body = read_body(child->stdout_pipe.get(), started, sink);
    // A body that went wrong on our side leaves nothing for the transfer to do.
    if (!body) kill(child->pid, SIGKILL);
    const std::string failure = read_failure(child->stderr_pipe.get());
    auto status = platform::wait_for_exit(child->pid);
    if (!body) return body.failure();
    if (!status) return fail("could not wait for the HTTPS transfer: " + status.error());
    const int code = platform::exit_code_of(*status);
    if (code != 0) {
        return fail(failure.empty() ? "the HTTPS transfer ended with exit code " + std::to_string(code) : failure);
    }
    if (!*body) return fail("the HTTPS transfer sent no length line");
    return {};
}

}  // namespace

Result<std::string> fetch_text(const std::string& url, const HttpsOptions& options) {
    std::string body;
    auto done = run_transfer(url, options, [](std::optional<uint64_t>) {}, [&body](const char* data, size_t length) {
        body.append(data, length);
        return Result<void>{};
    });
    if (!done) return done.failure();
    return body;
}

Result<void> download_to(const std::string& url, int fd, const HttpsOptions& options,
                         const DownloadObserver& observer) {
    auto pass_on = [&](const char* data, size_t length) -> Result<void> {
        if (auto written = platform::write_all(fd, {data, length}, "could not write the download"); !written) return written;
        observer.received(length);
        return {};
    };
    return run_transfer(url, options, observer.started, pass_on);
}

}  // namespace varnok::shell::desktop
