#pragma once
// The per-window check that every call from a page passes before dispatch:
// facility commands need a grant naming the calling window; the capture
// panel may call only the few application commands its page uses.

#include "base/result.hpp"
#include "context/permission_table.hpp"

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace varnok::page_access {

class Permissions {
public:
    explicit Permissions(const context::PermissionTable& table);

    // Fails with "Command <name> not allowed by ACL".
    Result<void> check(std::string_view window, std::string_view command) const;

private:
    std::unordered_map<std::string, unsigned> facility_windows_;
    std::unordered_set<std::string> panel_commands_;
};

}  // namespace varnok::page_access
