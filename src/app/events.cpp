/*
 * Checks event names and passes each accepted event to the sinks in the order they were added.
 */
#include "app/events.hpp"

#include <cctype>
#include <cstdio>

namespace varnok::app {

bool is_valid_event_name(std::string_view name) {
    if (name.empty()) return false;
    // std::isalnum is undefined for negative values, so bytes are read as unsigned.
    for (unsigned char c : name) {
        if (!std::isalnum(c) && c != '-' && c != '/' && c != ':' && c != '_') return false;
    }
    return true;
}

void EventHub::add_sink(EventSink sink) {
    std::lock_guard guard(lock_);
    sinks_.push_back(std::move(sink));
}

void EventHub::emit(const std::string& name, const Json& payload) const {
    if (!is_valid_event_name(name)) {
        std::fprintf(stderr, "varnok: dropped an event with an invalid name: %s\n", name.c_str());
        return;
    }
    // The lock is held while sinks run, so a sink must not call back into this hub.
    std::lock_guard guard(lock_);
    for (const auto& sink : sinks_) sink(name, payload);
}

}  // namespace varnok::app
