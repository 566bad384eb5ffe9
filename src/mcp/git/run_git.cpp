#include "mcp/git/run_git.hpp"

#include "host/env/program_lookup.hpp"
#include "platform/spawn/spawn.hpp"

namespace varnok::mcp {

Result<GitOutput> run_git(const std::string& directory, const std::vector<std::string>& args,
                          const platform::EnvChanges& changes) {
    const platform::Environment& environment = platform::Environment::process();
    platform::SpawnOptions options;
    options.program = env::which("git", environment);
    options.args = {"-C", directory};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.environment = environment.for_child(changes);
    auto finished = platform::run_to_end(std::move(options));
    if (!finished) return fail("git: " + finished.error());
    return GitOutput{std::move(finished->stdout_text), std::move(finished->stderr_text),
                     static_cast<uint32_t>(finished->code)};
}

}  // namespace varnok::mcp
