/*
 * Fans an event out to the observers and to the windows, either all of them or those with one
 * label. The lists of sinks and windows share one lock, which is held while the sinks run. A page
 * callback takes the same route by label, but skips the name check, the observers and the JSON
 * text.
 */
#include "core/events.hpp"

#include "base/json.hpp"

#include <cstdio>

namespace varnok::core {

namespace {

// A name the windows could not listen for is dropped, with a word on stderr.
bool deliverable(const std::string& name) {
    if (host::is_valid_event_name(name)) return true;
    std::fprintf(stderr, "varnok: dropped an event with an invalid name: %s\n", name.c_str());
    return false;
}

}  // namespace

std::string json_text(const Json& value) { return value.dump(-1, ' ', true, Json::error_handler_t::replace); }

void EventHub::add_sink(EventSink sink) {
    std::lock_guard guard(lock_);
    sinks_.push_back(std::move(sink));
}

void EventHub::add_window(std::string label, EventSink events, CallbackSink callbacks) {
    std::lock_guard guard(lock_);
    windows_.push_back(Window{std::move(label), std::move(events), std::move(callbacks)});
}

// Waits for a delivery in progress, so once this returns the removed window's sinks are not called
// again.
void EventHub::remove_window(const std::string& label) {
    std::lock_guard guard(lock_);
    std::erase_if(windows_, [&](const Window& window) { return window.label == label; });
}

// The payload is written out before the lock is taken, and only once for every sink.
void EventHub::emit(const std::string& name, const Json& payload) const {
    if (!deliverable(name)) return;
    const Event event{name, payload, std::make_shared<const std::string>(json_text(payload))};
    // Held through the calls below: a sink that calls back into the hub on this thread would lock
    // the mutex twice.
    std::lock_guard guard(lock_);
    for (const auto& sink : sinks_) sink(event);
    for (const auto& window : windows_) window.events(event);
}

void EventHub::emit_to(const std::string& label, const std::string& name, const Json& payload) const {
    if (!deliverable(name)) return;
    const Event event{name, payload, std::make_shared<const std::string>(json_text(payload))};
    std::lock_guard guard(lock_);
    // Observers get the event even when no window has the label.
    for (const auto& sink : sinks_) sink(event);
    for (const auto& window : windows_) {
        if (window.label == label) window.events(event);
    }
}

void EventHub::call_back(const std::string& label, int64_t callback, const Json& payload) const {
    std::lock_guard guard(lock_);
    for (const auto& window : windows_) {
        if (window.label == label) window.callbacks(callback, payload);
    }
}

const host::EventEmitter& EventHub::window_emitter(const std::string& label) {
    std::lock_guard guard(lock_);
    // The first request for a label makes its emitter. Removing the window leaves it in the map,
    // so the returned reference stays good and later events reach only the observers.
    auto& emitter = window_emitters_[label];
    if (!emitter) emitter = std::make_unique<WindowEmitter>(*this, label);
    return *emitter;
}

}  // namespace varnok::core
