#include "host/env/unattended_git.hpp"

#include "host/env/program_lookup.hpp"

namespace varnok::env {

platform::SpawnOptions unattended_git(const platform::Environment& environment, const std::string& directory,
                                      const std::vector<std::string>& args, const platform::EnvChanges& changes) {
    platform::EnvChanges settings = changes;
    // "true" as the editor leaves the text it is given: a commit message
    // template stays empty (git refuses it), an interactive rebase's list runs as it is.
    settings.emplace_back("GIT_EDITOR", "true");
    settings.emplace_back("GIT_SEQUENCE_EDITOR", "true");
    settings.emplace_back("GIT_TERMINAL_PROMPT", "0");
    // Our reads run beside the person's and the agents' own git: a status that took the index's
    // lock to save what it refreshed would make a commit made at that moment fail.
    settings.emplace_back("GIT_OPTIONAL_LOCKS", "0");

    platform::SpawnOptions options;
    options.program = which("git", environment);
    options.args = {"-C", directory};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.environment = environment.for_child(settings);
    options.new_session = true;
    return options;
}

}  // namespace varnok::env
