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

// A subcommand's one-letter spellings of refused options, and its letters
// that take a value. git reads "-kx<cmd>" as "-k -x <cmd>": the letters of a
// cluster are options until one takes a value, which is the rest of the word.
struct ShortOptions {
    std::string_view subcommand;
    std::string_view refused;
    std::string_view taking_value;  // optional values included: they take the rest too
};
constexpr std::array<ShortOptions, 3> short_options = {{
    {"rebase", "x", "CSXrs"},  // -x is --exec
    {"config", "e", "ft"},     // -e is --edit
    {"commit", "t", "CFScmu"},  // -t is --template
}};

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

bool cluster_holds_refused(std::string_view arg, const ShortOptions& options) {
    if (arg.size() < 2 || arg[0] != '-' || arg[1] == '-') return false;
    for (char letter : arg.substr(1)) {
        if (options.refused.find(letter) != std::string_view::npos) return true;
        if (options.taking_value.find(letter) != std::string_view::npos) return false;
    }
    return false;
}

const ShortOptions* short_options_of(std::string_view subcommand) {
    for (const auto& options : short_options) {
        if (options.subcommand == subcommand) return &options;
    }
    return nullptr;
}

}  // namespace

Result<void> check_git_arguments(const std::vector<std::string>& args) {
    if (args.empty()) return fail("git is not given an empty command");
    const std::string& subcommand = args.front();
    if (subcommand.starts_with("-")) return fail("git is not given " + subcommand);
    if (std::find(allowed_subcommands.begin(), allowed_subcommands.end(), subcommand) == allowed_subcommands.end()) {
        return fail("git " + subcommand + " is not one the app runs");
    }
    const bool config = subcommand == "config";
    const ShortOptions* letters = short_options_of(subcommand);
    for (auto arg = args.begin() + 1; arg != args.end(); ++arg) {
        if (refused_by(*arg, refused_options) || (config && refused_by(*arg, refused_config_options)) ||
            (letters && cluster_holds_refused(*arg, *letters))) {
            return fail("git is not given " + *arg);
        }
    }
    if (config && args.size() > 2) return fail("git config only reads here");
    return {};
}

}  // namespace varnok::host
