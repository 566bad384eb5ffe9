// The window, tray and notification commands of an app running without a
// display, as the black-box tests run it.
#include "support/app_under_test.hpp"

#include <gtest/gtest.h>

namespace varnok::testing {
namespace {

struct Case {
    std::string command;
    Json args;
    bool ok;
    Json answer;  // the value, or the error text
};

void expect_answers(AppUnderTest& app, const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        const Reply reply = app.call(c.command, c.args);
        const std::string what = c.command + " " + c.args.dump();
        ASSERT_EQ(reply.ok, c.ok) << what << ": " << (reply.ok ? reply.value.dump() : reply.error);
        EXPECT_EQ(reply.ok ? reply.value : Json(reply.error), c.answer) << what;
    }
}

TEST(DesktopCommands, WindowsWithoutADisplay) {
    AppUnderTest app;
    const std::string size_error = "invalid args `size` for command `panel_open`: ";
    expect_answers(app, {
        {"panel_open", {{"size", "big"}}, false,
         size_error + "invalid type: string \"big\", expected struct PanelSize"},
        {"panel_open", {{"size", {{"width", 500}}}}, false, size_error + "missing field `height`"},
        {"panel_open", {{"size", {{"width", 500}, {"height", "tall"}}}}, false,
         size_error + "invalid type: string \"tall\", expected f64"},
        {"panel_open", {{"size", Json::array({500})}}, false,
         size_error + "invalid length 1, expected struct PanelSize with 2 elements"},
        {"panel_open", {{"size", {{"width", 500}, {"height", 300}}}}, false,
         "no display to open the capture window on"},
        {"panel_open", {{"size", Json::array({500, 300})}}, false, "no display to open the capture window on"},
        {"panel_open", {{"size", nullptr}}, false, "no display to open the capture window on"},
        {"panel_close", Json::object(), true, nullptr},
        {"panel_resize", Json::object(), false,
         "invalid args `height` for command `panel_resize`: command panel_resize missing required key height"},
        {"panel_resize", {{"height", 120}}, false, "no panel window"},
        // A height the window system would read as a huge size never reaches it.
        {"panel_resize", {{"height", 0}}, false, "not a panel height: 0"},
        {"panel_resize", {{"height", -40.5}}, false, "not a panel height: -40.5"},
        {"window_show", Json::object(), true, nullptr},
        {"quit_waiting", {{"waiting", "Waiting for 1 agent"}}, false, "no tray icon"},
        {"quit_waiting", Json::object(), false, "no tray icon"},
        {"tray_shown", Json::object(), true, false},
    });
}

TEST(DesktopCommands, NotificationsCheckTheCardFirst) {
    AppOptions options;
    options.env = {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}};
    AppUnderTest app(options);
    const Json card = {{"title", "Needs you"}, {"body", "Fix the login"}};
    auto with = [&](std::string project, std::string id) {
        Json args = card;
        args["project"] = project;
        args["card"] = id;
        return args;
    };
    expect_answers(app, {
        {"notify_card", with("../x", "0a1b2c3d"), false, "not a project id: ../x"},
        {"notify_card", with("0a1b2c3d", ""), false, "not a card id: "},
        {"notify_card", {{"title", "t"}, {"body", "b"}, {"project", "p"}}, false,
         "invalid args `card` for command `notify_card`: command notify_card missing required key card"},
    });
    // No notification service: the system's own error text.
    const Reply reply = app.call("notify_card", with("0a1b2c3d", "4e5f6a7b"));
    ASSERT_FALSE(reply.ok);
    EXPECT_FALSE(reply.error.empty());
}

}  // namespace
}  // namespace varnok::testing
