#pragma once
// The process environment as this program sees it. It is copied once, before any
// thread starts, and changed only through this copy: setenv() is not safe while
// other threads read the environment or start processes, so every child's
// environment is built from here instead.

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace varnok::platform {

// Ordered (name, value) pairs applied on top of an environment; a later pair of
// the same name wins, and an empty value sets the variable to the empty string.
using EnvChanges = std::vector<std::pair<std::string, std::string>>;

class Environment {
public:
    // The program's one copy, taken from `environ` at the first call. Call it once
    // from main() before threads start.
    static Environment& process();

    explicit Environment(std::vector<std::string> entries);

    std::optional<std::string> get(std::string_view name) const;
    // The value when the variable is set and valid UTF-8; otherwise nothing.
    std::optional<std::string> text(std::string_view name) const;
    // As text(), and only when the value is not empty.
    std::optional<std::string> non_empty_text(std::string_view name) const;

    void set(std::string_view name, std::string value);

    // "NAME=value" entries for a child process, the changes applied in order.
    std::vector<std::string> for_child(const EnvChanges& changes = {}) const;

private:
    mutable std::mutex lock_;
    std::vector<std::string> entries_;
};

// argv/envp-style array of pointers into `strings`, ended by a null pointer.
std::vector<char*> c_string_array(std::vector<std::string>& strings);

}  // namespace varnok::platform
