#pragma once
// Directory trees made and removed through directory handles, never through
// links: a link found on the way is refused or removed as itself.

#include "base/result.hpp"
#include "page_access/link_free_open.hpp"

#include <string>

namespace varnok::page_access {

// Creates the directory and every missing one above it; those that exist are
// fine. A link or a file on the way fails the call. `path` is absolute,
// normalised and without links.
Result<void> make_directories(const std::string& path, const std::string& shown);

// Removes the entry, and everything below it when it is a directory; a link
// is removed itself. A missing entry is no error.
Result<void> remove_tree(const ParentHandle& entry, const std::string& shown);

}  // namespace varnok::page_access
