/*
 * Holds the variables as "NAME=value" strings in one list under a mutex. Lookups return copies and
 * for_child edits a snapshot, so callers never hold references into the shared list.
 * c_string_array gives such a list the form exec calls take.
 */
#include "platform/environment.hpp"

#include "base/utf8.hpp"

#include <unistd.h>

namespace varnok::platform {
namespace {

// The entry must be longer than the name for the '=' to have a place. "PATHS=x" does not match
// "PATH", as an 'S' follows the name.
bool entry_has_name(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
           entry[name.size()] == '=';
}

// Replaces the first entry of that name, the same one get() finds, or appends a new one.
void apply(std::vector<std::string>& entries, std::string_view name, std::string_view value) {
    std::string entry(name);
    entry += '=';
    entry += value;
    for (auto& existing : entries) {
        if (entry_has_name(existing, name)) {
            existing = std::move(entry);
            return;
        }
    }
    entries.push_back(std::move(entry));
}

std::vector<std::string> copy_of_environ() {
    std::vector<std::string> entries;
    for (char** entry = environ; entry && *entry; ++entry) entries.emplace_back(*entry);
    return entries;
}

}  // namespace

Environment& Environment::process() {
    static Environment environment(copy_of_environ());
    return environment;
}

Environment::Environment(std::vector<std::string> entries) : entries_(std::move(entries)) {}

std::optional<std::string> Environment::get(std::string_view name) const {
    std::lock_guard guard(lock_);
    for (const auto& entry : entries_) {
        if (entry_has_name(entry, name)) return entry.substr(name.size() + 1);
    }
    return std::nullopt;
}

std::optional<std::string> Environment::text(std::string_view name) const {
    auto value = get(name);
    if (value && !is_valid_utf8(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> Environment::non_empty_text(std::string_view name) const {
    auto value = text(name);
    if (value && value->empty()) return std::nullopt;
    return value;
}

void Environment::set(std::string_view name, std::string value) {
    std::lock_guard guard(lock_);
    apply(entries_, name, value);
}

std::vector<std::string> Environment::for_child(const EnvChanges& changes) const {
    std::vector<std::string> entries;
    {
        std::lock_guard guard(lock_);
        entries = entries_;
    }
    // The changes touch only the snapshot, so the lock is already released and this program's own
    // variables stay as they are.
    for (const auto& [name, value] : changes) apply(entries, name, value);
    return entries;
}

// The pointers lead into the strings' own buffers, so `strings` must outlive the result and stay
// unchanged while it is used.
std::vector<char*> c_string_array(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (auto& string : strings) pointers.push_back(string.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace varnok::platform
