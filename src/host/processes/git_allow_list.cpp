#include "host/processes/git_allow_list.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace varnok::host {
namespace {

constexpr std::array<std::string_view, 26> allowed_subcommands = {
    "add",      "diff",     "init",     "push",     "show",      "fetch",        "merge",
    "branch",   "commit",   "config",   "rebase",   "remote",    "status",       "switch",
    "ls-tree",  "cat-file", "checkout", "ls-files", "rev-list",  "worktree",     "rev-parse",
    "merge-base", "merge-tree", "check-ignore", "for-each-ref", "symbolic-ref",
};

// Options that run another program or write where they are told.
constexpr std::array<std::string_view, 6> refused_options = {
    "--exec", "-x", "--upload-pack", "--receive-pack", "--template", "--output",
};
// Starts an editor that the app would wait for forever.
constexpr std::array<std::string_view, 2> refused_config_options = {"--edit", "-e"};

bool names_option(std::string_view arg, std::string_view option) {
    return arg == option || (arg.starts_with(option) && arg[option.size()] == '=');
}

// git takes any unambiguous start of a long option for the whole ("--upload-p").
bool abbreviates_option(std::string_view arg, std::string_view option) {
    if (!option.starts_with("--") || !arg.starts_with("--")) return false;
    const std::string_view name = arg.substr(0, arg.find('='));
    return name.size() > 2 && option.starts_with(name);
}

template <size_t N>
bool refused_by(std::string_view arg, const std::array<std::string_view, N>& options) {
    return std::any_of(options.begin(), options.end(), [&](std::string_view option) {
        return names_option(arg, option) || abbreviates_option(arg, option);
    });
}

}  // namespace

Result<void> check_git_arguments(const std::vector<std::string>& args) {
    auto first = std::find_if(args.begin(), args.end(), [](const std::string& arg) {
        return arg != "--no-optional-locks";
    });
    if (first == args.end()) return fail("git is not given an empty command");
    const std::string& subcommand = *first;
    if (subcommand.starts_with("-")) return fail("git is not given " + subcommand);
    if (std::find(allowed_subcommands.begin(), allowed_subcommands.end(), subcommand) == allowed_subcommands.end()) {
        return fail("git " + subcommand + " is not one the app runs");
    }
    const bool config = subcommand == "config";
    for (auto arg = first + 1; arg != args.end(); ++arg) {
        if (refused_by(*arg, refused_options) || (config && refused_by(*arg, refused_config_options))) {
            return fail("git is not given " + *arg);
        }
    }
    if (config && args.end() - first > 2) return fail("git config only reads here");
    return {};
}

}  // namespace varnok::host
