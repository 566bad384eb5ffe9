/*
 * Works on path text alone and asks nothing of the file system, so links and ".." are not resolved
 * when directories are compared.
 */
#include "host/env/path_list.hpp"

namespace varnok::env {
namespace {

std::vector<std::string_view> significant_components(std::string_view path) {
    std::vector<std::string_view> components;
    size_t start = 0;
    // "/usr//bin/./" gives "usr" and "bin". A trailing "/" leaves start equal to the size for one
    // more round, whose empty component is dropped.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        auto component = path.substr(start, end - start);
        if (!component.empty() && component != ".") components.push_back(component);
        start = end + 1;
    }
    return components;
}

}  // namespace

std::vector<std::string> split_path_list(std::string_view value) {
    std::vector<std::string> entries;
    size_t start = 0;
    while (true) {
        size_t end = value.find(':', start);
        if (end == std::string_view::npos) {
            entries.emplace_back(value.substr(start));
            return entries;
        }
        entries.emplace_back(value.substr(start, end - start));
        start = end + 1;
    }
}

// An empty list and a list of one empty entry both give "", which split_path_list reads as one
// empty entry.
std::optional<std::string> join_path_list(const std::vector<std::string>& entries) {
    std::string joined;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].find(':') != std::string::npos) return std::nullopt;
        if (i > 0) joined += ':';
        joined += entries[i];
    }
    return joined;
}

// The components of "/usr" and "usr" are the same, so the leading "/" is compared separately.
bool same_directory(std::string_view a, std::string_view b) {
    const bool a_absolute = !a.empty() && a.front() == '/';
    const bool b_absolute = !b.empty() && b.front() == '/';
    return a_absolute == b_absolute && significant_components(a) == significant_components(b);
}

}  // namespace varnok::env
