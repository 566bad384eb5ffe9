#pragma once
// How every git of ours starts: nobody is there to answer it. It runs in a
// session of its own with no controlling terminal and no standard input,
// editors that accept what they are given, and terminal prompts turned off, so
// a command that wants a person (a commit without a message, an interactive
// rebase, a credential prompt) fails or goes on by itself instead of waiting
// forever. It takes no lock it can do without, so it never holds the index when
// somebody else commits. The user's own git configuration applies otherwise.

#include "platform/environment.hpp"
#include "platform/spawn/spawn.hpp"

#include <string>
#include <vector>

namespace varnok::env {

// git -C <directory> <args...>, found on PATH, with `changes` applied to the
// environment before the unattended settings.
platform::SpawnOptions unattended_git(const platform::Environment& environment, const std::string& directory,
                                      const std::vector<std::string>& args, const platform::EnvChanges& changes = {});

}  // namespace varnok::env
