/*
 * Keeps command names and bodies in a hash map for dispatch.
 */
#include "core/command_table.hpp"

#include <stdexcept>
#include <string>

namespace varnok::core {

// The key is a view, so the characters behind the name must outlive the table.
void CommandTable::add(std::string_view name, Runs runs, CommandBody body) {
    if (!commands_.emplace(name, Command{runs, body}).second) {
        throw std::logic_error("command registered twice: " + std::string(name));
    }
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

}  // namespace varnok::core
