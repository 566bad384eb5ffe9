#pragma once
// The program a restart starts: the running executable, unless an installed
// update put a new one in its place and said where it lies.

#include <mutex>
#include <optional>
#include <string>

namespace varnok::core {

class RelaunchTarget {
public:
    void set(std::string executable) {
        std::lock_guard guard(lock_);
        executable_ = std::move(executable);
    }
    std::optional<std::string> get() const {
        std::lock_guard guard(lock_);
        return executable_;
    }

private:
    mutable std::mutex lock_;
    std::optional<std::string> executable_;
};

}  // namespace varnok::core
