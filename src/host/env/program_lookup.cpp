/*
 * Walks the absolute directories of PATH in order and takes the first executable file of the
 * wanted name. PATH is read from the given environment at each call, and an unset one counts as
 * empty.
 */
#include "host/env/program_lookup.hpp"

#include "host/env/path_list.hpp"
#include "platform/environment.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace varnok::env {
namespace {

// stat follows links, so a link to a program counts. Directories usually carry the execute bit
// too, hence the test for a regular file before access is asked.
bool is_executable_file(const std::string& candidate) {
    struct stat status;
    if (stat(candidate.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return false;
    return access(candidate.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string> path_entries(std::string_view name, std::string_view path_value) {
    for (const auto& directory : split_path_list(path_value)) {
        // A relative entry ("node_modules/.bin", ".") names a folder of whatever directory this
        // process is in, and the server for a card's agent runs in the card's worktree.
        if (directory.empty() || directory.front() != '/') continue;
        std::string candidate = directory;
        if (candidate.back() != '/') candidate += '/';
        candidate += name;
        if (is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string which(std::string_view name, const platform::Environment& environment) {
    const auto path = environment.text("PATH").value_or("");
    return path_entries(name, path).value_or(std::string(name));
}

Result<std::string> find_sh(const platform::Environment& environment) {
    const auto path = environment.text("PATH").value_or("");
    // The whole PATH is searched for bash before sh is tried, so a bash in a late directory wins
    // over an sh in an early one. The fixed places below come into play when PATH has neither.
    for (const char* shell : {"bash", "sh"}) {
        if (auto found = path_entries(shell, path)) return *found;
    }
    for (const char* shell : {"/bin/bash", "/bin/sh"}) {
        if (is_executable_file(shell)) return std::string(shell);
    }
    return fail("No sh on this machine. Varnok runs every line in a POSIX shell, so install bash or put an sh on the PATH.");
}

}  // namespace varnok::env
