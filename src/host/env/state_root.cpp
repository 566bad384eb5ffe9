/*
 * Settles where all state lies from environment variables and creates directories on the way to an
 * event log. events_log_path ties the steps together: it checks the names, asks state_home for the
 * root and has created_directory make the events folder. File system errors come back as failures
 * naming the path, through the error_code forms of the calls.
 */
#include "host/env/state_root.hpp"

#include "base/os_error.hpp"
#include "host/env/name_checks.hpp"
#include "host/env/state_layout.hpp"
#include "platform/environment.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace varnok::env {

Result<std::string> user_home(const platform::Environment& environment) {
    if (auto profile = environment.non_empty_text("USERPROFILE")) return *profile;
    // An empty HOME is accepted, and state_home then gives the relative path ".varnok".
    if (auto home = environment.text("HOME")) return *home;
    return fail("HOME is not set");
}

Result<std::string> state_home(const platform::Environment& environment) {
    if (auto root = environment.non_empty_text("VARNOK_HOME")) {
        std::error_code error;
        // Has to come before canonical, which fails on a path that does not exist. A directory
        // that is already there is no error.
        fs::create_directories(*root, error);
        if (error) return fail(os_failure(*root, error.value()));
        auto canonical = fs::canonical(*root, error);
        if (error) return fail(os_failure(*root, error.value()));
        return canonical.native();
    }
    auto home = user_home(environment);
    if (!home) return home.failure();
    return (fs::path(*home) / ".varnok").native();
}

Result<std::string> created_directory(const std::string& directory) {
    std::error_code error;
    fs::create_directories(directory, error);
    if (error) return fail(os_failure(directory, error.value()));
    return directory;
}

Result<std::string> events_log_path(const platform::Environment& environment, std::string_view project,
                                    std::string_view log) {
    // Checked before anything is created, because the id becomes a directory name. The log name is
    // checked once the events directory exists, so a refusal there leaves the directory behind.
    auto checked_project = check_path_component("project id", project);
    if (!checked_project) return checked_project.failure();
    auto root = state_home(environment);
    if (!root) return root.failure();
    auto directory = created_directory(events_directory(project_directory(*root, project)));
    if (!directory) return directory.failure();
    auto checked_log = check_path_component("log name", log);
    if (!checked_log) return checked_log.failure();
    return event_log_file(*directory, log);
}

}  // namespace varnok::env
