#include "commands/facilities/process_facility.hpp"

#include "base/os_error.hpp"
#include "core/application.hpp"
#include "core/command_table.hpp"
#include "core/running_markers.hpp"
#include "platform/environment.hpp"
#include "platform/executable_path.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>
#include <vector>

#include <limits>

namespace varnok::shell {
namespace {

Result<Json> exit_application(core::CommandCall& call) {
    const Json* code = call.args.value("code", true);
    if (code && !code->is_number_integer()) {
        call.args.reject("code", invalid_type(*code, "i32"));
    } else if (code && (code->get<int64_t>() < std::numeric_limits<int32_t>::min() ||
                        code->get<int64_t>() > std::numeric_limits<int32_t>::max())) {
        call.args.reject("code", invalid_value(*code, "i32"));
    }
    if (call.args.failed()) return call.args.failure();
    call.app.request_exit(static_cast<int>(code->get<int64_t>()));
    return Json(nullptr);
}

// The arguments this process was started with.
std::vector<std::string> own_arguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string all(std::istreambuf_iterator<char>(in), {});
    std::vector<std::string> arguments;
    for (size_t start = 0; start < all.size();) {
        const size_t end = all.find('\0', start);
        arguments.push_back(all.substr(start, end - start));
        start = end == std::string::npos ? all.size() : end + 1;
    }
    return arguments;
}

// Ends this instance as an exit does, then runs the executable (or the one an
// update installed) again in this process, with the same arguments and the
// adopted environment.
Result<Json> restart(core::CommandCall& call) {
    if (call.args.failed()) return call.args.failure();
    // After an update the running executable's path may name the old copy.
    const auto installed = call.app.state().relaunch.get();
    auto executable = installed ? Result<std::string>(*installed) : platform::executable_path();
    if (!executable) return executable.failure();
    auto arguments = own_arguments();
    if (arguments.empty()) arguments.push_back(*executable);
    auto environment = platform::Environment::process().for_child();
    core::cleanup_on_exit(call.app, {core::RunEventKind::exit, std::nullopt});
    // Descriptors that lack close-on-exec would leak into the new image.
    for (int fd = 3; fd < 1024; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
    auto argv = platform::c_string_array(arguments);
    auto envp = platform::c_string_array(environment);
    execve(executable->c_str(), argv.data(), envp.data());
    const int error = errno;
    // Still running: the marker the exit clean-up removed goes back.
    (void)core::mark_running();
    return fail(os_failure(*executable, error));
}

}  // namespace

void register_process_facility(core::CommandTable& facilities) {
    facilities.add("plugin:process|exit", core::Runs::sync, exit_application);
    facilities.add("plugin:process|restart", core::Runs::sync, restart);
}

}  // namespace varnok::shell
