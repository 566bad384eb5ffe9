/*
 * Rewrites PATH in the given environment without its empty entries, keeping the order of the
 * others, and adds the home's .local/bin if it is missing.
 */
#include "host/env/adopt.hpp"

#include "host/env/path_list.hpp"
#include "platform/environment.hpp"

#include <algorithm>

namespace varnok::env {

Adopted adopt(platform::Environment& environment) {
    const std::string path = environment.text("PATH").value_or("");

    std::vector<std::string> directories;
    for (auto& entry : split_path_list(path)) {
        if (!entry.empty()) directories.push_back(std::move(entry));
    }

    if (auto home = environment.non_empty_text("HOME")) {
        const std::string extra = *home + "/.local/bin";
        const bool present = std::any_of(directories.begin(), directories.end(), [&](const std::string& d) {
            return same_directory(d, extra);
        });
        // Added at the end, so programs in the directories already listed are still found first.
        if (!present) directories.push_back(extra);
    }

    environment.set("PATH", join_path_list(directories).value_or(path));
    return Adopted{};
}

}  // namespace varnok::env
