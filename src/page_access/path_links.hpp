#pragma once
// Where a normalised absolute path really leads once symbolic links are
// followed.

#include <string>

namespace varnok::page_access {

// The path with every symbolic link in its existing part resolved; the part
// that does not exist yet is kept as written. With `follow_last` false a link
// in the last component is left as it is (removing or renaming a link
// touches the link, not its target).
std::string resolve_links(const std::string& normalized_path, bool follow_last);

}  // namespace varnok::page_access
