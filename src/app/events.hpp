#pragma once
// Events from the backend to the windows: a name and a JSON payload, fanned out
// to every sink (the windows, and the test bridge when one listens).

#include "base/json.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::app {

using EventSink = std::function<void(const std::string& name, const Json& payload)>;

// Event names hold only letters, digits, "-", "/", ":" and "_".
bool is_valid_event_name(std::string_view name);

class EventHub {
public:
    void add_sink(EventSink sink);
    // Emits from any thread. A name the windows could not listen for is dropped.
    void emit(const std::string& name, const Json& payload) const;

private:
    mutable std::mutex lock_;
    std::vector<EventSink> sinks_;
};

}  // namespace varnok::app
