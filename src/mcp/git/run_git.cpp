#include "mcp/git/run_git.hpp"

#include "host/env/unattended_git.hpp"
#include "platform/spawn/spawn.hpp"

namespace varnok::mcp {

Result<GitOutput> run_git(const std::string& directory, const std::vector<std::string>& args,
                          const platform::EnvChanges& changes) {
    auto finished =
        platform::run_to_end(env::unattended_git(platform::Environment::process(), directory, args, changes));
    if (!finished) return fail("git: " + finished.error());
    return GitOutput{std::move(finished->stdout_text), std::move(finished->stderr_text),
                     static_cast<uint32_t>(finished->code)};
}

}  // namespace varnok::mcp
