#include "core/second_start.hpp"

#include "core/application.hpp"
#include "support/immediate_loop.hpp"

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

struct NoForeground : ForegroundWindows {
    std::optional<NativeWindow> active() override { return std::nullopt; }
    std::optional<pid_t> owner(NativeWindow) override { return std::nullopt; }
    void activate(NativeWindow) override {}
};

// Records what a second start asked of the desktop.
struct RecordingDesktop : Desktop {
    int raised = 0;
    std::vector<std::string> tokens;
    NoForeground none;

    void raise_main() override { ++raised; }
    void keep_activation_token(std::string token) override { tokens.push_back(std::move(token)); }
    void hide_main() override {}
    ForegroundWindows& foreground() override { return none; }
    bool panel_exists() override { return false; }
    void prepare_panel() override {}
    Result<void> open_panel(const PanelSize&) override { return {}; }
    Result<void> focus_panel() override { return {}; }
    Result<void> destroy_panel() override { return {}; }
    Result<void> resize_panel(double) override { return {}; }
    Result<void> set_tray(const std::string&, const TrayMenu&) override { return {}; }
    bool tray_shown() override { return false; }
    Result<void> notify(const Notification&) override { return {}; }
};

// `--capture` anywhere after the program's path asks for the panel and leaves the main window
// where it is; any other start brings the main window forward. Either way the start's token is
// kept for the window that comes forward, and an empty one is none.
TEST(SecondStart, CaptureAsksThePageOtherStartsRaiseTheMainWindowBothWithTheirToken) {
    struct Case {
        std::vector<std::string> args;
        std::string token;
        bool capture;
    } cases[] = {
        {{"/usr/bin/varnok"}, "", false},
        {{"/usr/bin/varnok"}, "launcher-token", false},
        {{"/usr/bin/varnok", "--capture"}, "compositor-token", true},
        {{"/usr/bin/varnok", "--automation", "--capture"}, "", true},
        {{"/usr/bin/varnok", "--capture=now"}, "", false},
        {{"--capture"}, "", false},
    };
    for (const auto& c : cases) {
        testing::ImmediateLoop loop;
        Application app(loop, "/home/tester");
        RecordingDesktop desktop;
        app.set_desktop(&desktop);
        std::vector<std::string> events;
        app.events().add_sink([&](const Event& event) { events.push_back(event.name); });

        answer_second_start(app, c.args, c.token);

        const std::string label = c.args.back() + " with token " + c.token;
        EXPECT_EQ(desktop.raised, c.capture ? 0 : 1) << label;
        EXPECT_EQ(desktop.tokens, c.token.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.token})
            << label;
        EXPECT_EQ(events, c.capture ? std::vector<std::string>{"varnok://capture-asked"} : std::vector<std::string>{})
            << label;
        EXPECT_EQ(take_capture_request(app), c.capture) << label;
        EXPECT_FALSE(take_capture_request(app)) << label << ": a request opens the panel once";
    }
}

}  // namespace
}  // namespace varnok::core
