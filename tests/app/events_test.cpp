#include "app/events.hpp"

#include "base/json.hpp"

#include <gtest/gtest.h>

namespace varnok::app {
namespace {

// Who hears what: broadcasts reach every window and observer; targeted events and callbacks
// reach one window (observers see targeted events too); a removed window hears nothing.
TEST(EventHub, RoutesEventsAndCallbacksByWindow) {
    EventHub hub;
    std::vector<std::string> heard;
    auto window = [&](std::string label) {
        hub.add_window(
            label, [&heard, label](const std::string& name, const Json&) { heard.push_back(label + " " + name); },
            [&heard, label](int64_t id, const Json&) { heard.push_back(label + " callback " + std::to_string(id)); });
    };
    window("main");
    window("panel");
    hub.add_sink([&](const std::string& name, const Json&) { heard.push_back("observer " + name); });

    hub.emit("turns", nullptr);
    hub.emit_to("panel", "varnok://panel-open", nullptr);
    hub.call_back("main", 7, Json{{"paths", Json::array()}});
    hub.emit("bad name!", nullptr);
    hub.remove_window("panel");
    hub.emit("varnok://quit", nullptr);

    EXPECT_EQ(heard, (std::vector<std::string>{"observer turns", "main turns", "panel turns",
                                               "observer varnok://panel-open", "panel varnok://panel-open",
                                               "main callback 7", "observer varnok://quit", "main varnok://quit"}));
}

}  // namespace
}  // namespace varnok::app
