#pragma once
// Events from the backend to the windows: a name and a JSON payload, fanned out
// to every sink (the windows, and the test bridge when one listens).

#include "base/json_fwd.hpp"
#include "host/event_emitter.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace varnok::core {

// An event as every sink gets it. `json` is the payload written as JSON text (non-ASCII
// escaped, so it is also a script literal), once for all the sinks; a sink may keep it.
struct Event {
    const std::string& name;
    const Json& payload;
    std::shared_ptr<const std::string> json;
};

using EventSink = std::function<void(const Event& event)>;
// Calls a function the page registered (a watch's change notice), by its id.
using CallbackSink = std::function<void(int64_t callback, const Json& payload)>;

// A value as JSON text, non-ASCII escaped; invalid UTF-8 becomes U+FFFD.
std::string json_text(const Json& value);

class EventHub : public host::EventEmitter {
public:
    // An observer of every event (the test bridge).
    void add_sink(EventSink sink);
    // A window: its events, and the page's callbacks.
    void add_window(std::string label, EventSink events, CallbackSink callbacks);
    void remove_window(const std::string& label);

    // Emits from any thread. A name the windows could not listen for is dropped.
    void emit(const std::string& name, const Json& payload) const override;
    // To one window (and the observers) only.
    void emit_to(const std::string& label, const std::string& name, const Json& payload) const;
    // Calls a callback of the page in window `label`; nothing when the window is gone.
    void call_back(const std::string& label, int64_t callback, const Json& payload) const;
    // What emits to one window (and the observers) only, as long as the hub lives: a
    // terminal view's output goes only to the page that opened the view.
    const host::EventEmitter& window_emitter(const std::string& label);

private:
    class WindowEmitter : public host::EventEmitter {
    public:
        WindowEmitter(const EventHub& hub, std::string label) : hub_(hub), label_(std::move(label)) {}
        void emit(const std::string& name, const Json& payload) const override { hub_.emit_to(label_, name, payload); }

    private:
        const EventHub& hub_;
        const std::string label_;
    };

    struct Window {
        std::string label;
        EventSink events;
        CallbackSink callbacks;
    };
    mutable std::mutex lock_;
    std::vector<EventSink> sinks_;
    std::vector<Window> windows_;
    std::map<std::string, std::unique_ptr<WindowEmitter>> window_emitters_;
};

}  // namespace varnok::core
