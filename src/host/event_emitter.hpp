#pragma once
// Where the host's threads send their events for the windows: a terminal
// view's output, an agent process's lines and its end. The application's
// event hub is one.

#include "base/json_fwd.hpp"

#include <string>
#include <string_view>

namespace varnok::host {

class EventEmitter {
public:
    virtual ~EventEmitter() = default;
    // Safe from any thread.
    virtual void emit(const std::string& name, const Json& payload) const = 0;
};

// Event names hold only letters, digits, "-", "/", ":" and "_": the pages
// cannot listen for any other.
bool is_valid_event_name(std::string_view name);

}  // namespace varnok::host
