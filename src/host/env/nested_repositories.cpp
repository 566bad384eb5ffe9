/*
 * Finds the nested repositories in a listing of the index and rewrites the arguments of an `add`
 * so that it passes them by. The paths from gitlink_paths are meant for add_leaving_out, which
 * first reads what the `add` names and then appends one excluding pathspec per gitlink. Arguments
 * that need no change come back as they were, and those that cannot carry an exclusion give a
 * failure.
 */
#include "host/env/nested_repositories.hpp"

#include "host/env/git_words.hpp"

#include <algorithm>
#include <array>

namespace varnok::env {
namespace {

constexpr std::string_view gitlink_mode = "160000 ";

// `add` options whose value may be the next argument.
constexpr std::array<std::string_view, 2> taking_value = {"--chmod", "--pathspec-from-file"};

bool is_whole_tree_option(std::string_view arg) {
    if (arg == "--all" || arg == "--update") return true;
    // One-letter options may stand together ("-Av"); none of `add`'s takes a value.
    return arg.size() > 1 && arg[0] == '-' && arg[1] != '-' && arg.find_first_of("Au") != std::string_view::npos;
}

struct AddArguments {
    bool names_paths = false;     // a path or -A / -u: without either, `add` adds nothing
    bool has_separator = false;   // "--" stands among them
    bool paths_from_file = false;
};

AddArguments read_add_arguments(std::vector<std::string>::const_iterator from,
                                 std::vector<std::string>::const_iterator to) {
    AddArguments read;
    for (auto arg = from; arg != to; ++arg) {
        if (read.has_separator || !arg->starts_with("-")) {
            // After "--" even a word such as "-A" is a path.
            read.names_paths = true;
            continue;
        }
        if (*arg == "--") read.has_separator = true;
        if (arg->starts_with("--pathspec-from-file")) read.paths_from_file = true;
        if (is_whole_tree_option(*arg)) read.names_paths = true;
        // Steps over a value given as its own word: in "--chmod +x" the "+x" is no path.
        // "--chmod=+x" does not match here and has nothing to skip.
        if (std::find(taking_value.begin(), taking_value.end(), *arg) != taking_value.end() && arg + 1 != to) ++arg;
    }
    return read;
}

}  // namespace

std::vector<std::string> gitlink_paths(std::string_view staged) {
    std::vector<std::string> paths;
    while (!staged.empty()) {
        // An entry reads "160000 <hash> <stage>", a tab, then the path. A last entry without its
        // NUL is still taken, as both min calls keep the end within the text.
        const size_t end = std::min(staged.find('\0'), staged.size());
        const std::string_view entry = staged.substr(0, end);
        const size_t tab = entry.find('\t');
        if (entry.starts_with(gitlink_mode) && tab != std::string_view::npos) paths.emplace_back(entry.substr(tab + 1));
        staged.remove_prefix(std::min(end + 1, staged.size()));
    }
    return paths;
}

Result<std::vector<std::string>> add_leaving_out(const std::vector<std::string>& args,
                                                 const std::vector<std::string>& gitlinks) {
    auto subcommand = subcommand_at(args);
    if (gitlinks.empty() || subcommand == args.end()) return args;
    const AddArguments read = read_add_arguments(subcommand + 1, args.end());
    if (!read.names_paths && !read.paths_from_file) return args;
    const bool literal = std::find(args.begin(), subcommand, "--literal-pathspecs") != subcommand;
    // Exclusions are pathspec magic, which git takes as plain names under --literal-pathspecs, and
    // git accepts no path arguments beside --pathspec-from-file.
    if (read.paths_from_file || literal) {
        return fail(literal ? "its paths are taken literally" : "its paths come from a file");
    }
    std::vector<std::string> leaving = args;
    if (!read.has_separator) leaving.emplace_back("--");
    // "add -A" with the gitlink "lib/x" becomes "add -A -- :(top,exclude,literal)lib/x". `top`
    // counts the path from the worktree's root, and `literal` keeps a "*" in it from matching
    // other names.
    for (const std::string& path : gitlinks) leaving.push_back(":(top,exclude,literal)" + path);
    return leaving;
}

}  // namespace varnok::env
