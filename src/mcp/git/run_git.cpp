/*
 * Passes one command to env::run_git_at() and moves its outputs and exit code into a GitOutput;
 * only a failure of that call is a failure here, so callers check status themselves.
 */
#include "mcp/git/run_git.hpp"

#include "host/env/card_git.hpp"
#include "platform/spawn/spawn.hpp"

namespace varnok::mcp {

Result<GitOutput> run_git(const std::string& state_root, const std::string& directory,
                          const std::vector<std::string>& args, const platform::EnvChanges& changes) {
    auto finished = env::run_git_at(state_root, directory, args, changes);
    if (!finished) return finished.failure();
    return GitOutput{std::move(finished->stdout_text), std::move(finished->stderr_text),
                     static_cast<uint32_t>(finished->code)};
}

}  // namespace varnok::mcp
