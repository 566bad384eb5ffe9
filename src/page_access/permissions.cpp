/*
 * Turns the permission table into lookups once, then judges each call by the window's bit and the
 * command's prefix. A call that no branch admits is refused.
 */
#include "page_access/permissions.hpp"

namespace varnok::page_access {

Permissions::Permissions(const context::PermissionTable& table)
    : panel_commands_(table.panel_commands.begin(), table.panel_commands.end()) {
    // Grants for the same command add up: masks 1 and 2 leave 3, so either window passes.
    for (const auto& grant : table.grants) facility_windows_[grant.command] |= grant.windows;
}

Result<void> Permissions::check(std::string_view window, std::string_view command) const {
    const unsigned bit = context::window_bit(window);
    bool allowed = false;
    if (command.starts_with("plugin:")) {
        auto found = facility_windows_.find(std::string(command));
        allowed = found != facility_windows_.end() && (found->second & bit) != 0;
    } else if (bit == context::main_window) {
        allowed = true;
    } else if (bit == context::panel_window) {
        allowed = panel_commands_.contains(std::string(command));
    }
    if (allowed) return {};
    return fail("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace varnok::page_access
