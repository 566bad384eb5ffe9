/*
 * Resolves links with realpath(), which fails unless the whole path exists, by retrying on ever
 * shorter ancestors until one resolves.
 */
#include "page_access/path_links.hpp"

#include <climits>
#include <cstdlib>

namespace varnok::page_access {
namespace {

std::string real_path(const std::string& path, bool& exists) {
    char resolved[PATH_MAX];
    exists = ::realpath(path.c_str(), resolved) != nullptr;
    return exists ? std::string(resolved) : path;
}

}  // namespace

std::string resolve_links(const std::string& normalized_path, bool follow_last) {
    if (normalized_path == "/") return normalized_path;
    bool exists = false;
    if (follow_last) {
        std::string whole = real_path(normalized_path, exists);
        if (exists) return whole;
    }
    // Resolve the deepest existing ancestor and keep the rest as written.
    std::string head = normalized_path;
    std::string tail;
    // With "/l" linking to "/d" and no "x" below it, "/l/x/y" fails at head "/l/x", then resolves
    // head "/l" with tail "/x/y" to "/d/x/y".
    while (true) {
        const size_t slash = head.rfind('/');
        tail = head.substr(slash) + tail;
        head = slash == 0 ? "/" : head.substr(0, slash);
        std::string resolved = real_path(head, exists);
        // The tail starts with a slash, so a resolved root is dropped to avoid "//x".
        if (exists) return (resolved == "/" ? "" : resolved) + tail;
        if (head == "/") return normalized_path;
    }
}

}  // namespace varnok::page_access
