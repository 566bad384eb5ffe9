#include "core/events.hpp"

#include "base/json.hpp"

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// Who hears what: broadcasts reach every window and observer; targeted events (also through a
// window's emitter) and callbacks reach one window (observers see targeted events too); a removed
// window hears nothing.
TEST(EventHub, RoutesEventsAndCallbacksByWindow) {
    EventHub hub;
    std::vector<std::string> heard;
    auto window = [&](std::string label) {
        hub.add_window(
            label, [&heard, label](const Event& event) { heard.push_back(label + " " + event.name); },
            [&heard, label](int64_t id, const Json&) { heard.push_back(label + " callback " + std::to_string(id)); });
    };
    window("main");
    window("panel");
    hub.add_sink([&](const Event& event) { heard.push_back("observer " + event.name); });

    hub.emit("turns", nullptr);
    hub.emit_to("panel", "varnok://panel-open", nullptr);
    hub.window_emitter("main").emit("pty:main:1", "output");
    hub.call_back("main", 7, Json{{"paths", Json::array()}});
    hub.emit("bad name!", nullptr);
    hub.remove_window("panel");
    hub.emit("varnok://quit", nullptr);

    EXPECT_EQ(heard, (std::vector<std::string>{"observer turns", "main turns", "panel turns",
                                               "observer varnok://panel-open", "panel varnok://panel-open",
                                               "observer pty:main:1", "main pty:main:1", "main callback 7", "observer varnok://quit", "main varnok://quit"}));
}

// Every sink gets the one JSON text of the payload, written once: a script literal (non-ASCII
// escaped) that reads back as the payload, invalid UTF-8 as U+FFFD.
TEST(EventHub, WritesEachPayloadOnceForEverySink) {
    EventHub hub;
    std::vector<std::shared_ptr<const std::string>> texts;
    hub.add_sink([&](const Event& event) { texts.push_back(event.json); });
    hub.add_window(
        "main", [&](const Event& event) { texts.push_back(event.json); }, [](int64_t, const Json&) {});
    hub.emit("pty:v", Json("\x1b[1m\xc3\xa9\xe2\x9c\x93\xff\n"));
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(*texts[0], R"("\u001b[1m\u00e9\u2713\ufffd\n")");
    EXPECT_EQ(Json::parse(*texts[0]).get<std::string>(), "\x1b[1m\xc3\xa9\xe2\x9c\x93\xef\xbf\xbd\n");
}

}  // namespace
}  // namespace varnok::core
