#pragma once
// Where git's subcommand stands among the arguments we give it.

#include <algorithm>
#include <string>
#include <vector>

namespace varnok::env {

// The first word that is no option; end() when there is none. Our calls give git's leading
// options as single words (no "-c key=value").
inline std::vector<std::string>::const_iterator subcommand_at(const std::vector<std::string>& args) {
    return std::find_if(args.begin(), args.end(), [](const std::string& arg) { return !arg.starts_with("-"); });
}

}  // namespace varnok::env
