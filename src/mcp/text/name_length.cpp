/*
 * Holds a name to a limit counted in bytes, so one in non-ASCII letters reaches it with fewer
 * characters.
 */
#include "mcp/text/name_length.hpp"

#include <string>

namespace varnok::mcp {

Result<void> check_name_length(std::string_view what, std::string_view name) {
    if (name.size() <= longest_name) return {};
    return fail(std::string(what) + " is at most " + std::to_string(longest_name) + " bytes; this one is " +
                std::to_string(name.size()) + ".");
}

}  // namespace varnok::mcp
