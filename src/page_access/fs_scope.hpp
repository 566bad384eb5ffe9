#pragma once
// The file-system scope: the paths the pages' file access may touch. It starts
// with the built-in patterns and grows by directory grants that last as long
// as the process. Patterns use "*" (within one name), "**" (any depth) and "?";
// wildcards also match names that begin with a dot.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::page_access {

// "/a/./b//c/../d" -> "/a/b/d"; nothing for a relative path or one holding NUL.
std::optional<std::string> normalize_absolute_path(std::string_view path);

bool glob_matches(std::string_view pattern, std::string_view path);

class FsScope {
public:
    FsScope() = default;
    explicit FsScope(std::vector<std::string> patterns);

    // Allows the directory and everything below it, also where its links lead
    // now (`real`: the directory with its links followed); a link retargeted
    // later does not move the grant. Granting twice changes nothing.
    void allow_directory(const std::string& directory, const std::string& real);
    void allow_directory(const std::string& directory);
    // More patterns, for the rest of the process.
    void allow_patterns(const std::vector<std::string>& patterns);
    // Whether the path, as written, is inside.
    bool allows(std::string_view path) const;
    // Whether a path whose links are all followed is inside, comparing it with
    // the patterns and directories once their own links are followed too.
    bool allows_real(const std::string& real_path) const;
    size_t grant_count() const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> patterns_;
    struct Grant {
        std::string directory;  // as granted
        std::string real;       // with its links followed at the grant
    };
    std::vector<Grant> granted_directories_;
};

}  // namespace varnok::page_access
