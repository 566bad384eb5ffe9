/*
 * Turns the arguments of another start into a capture request or a raised main window. The request
 * is both a flag and an event.
 */
#include "core/second_start.hpp"

#include "base/json.hpp"
#include "core/application.hpp"
#include "core/show_main.hpp"

#include <algorithm>
#include <utility>

namespace varnok::core {

bool asks_for_capture(const std::vector<std::string>& args) {
    // The size check keeps begin() + 1 valid when the list is empty.
    return args.size() > 1 && std::find(args.begin() + 1, args.end(), capture_argument) != args.end();
}

void answer_second_start(Application& app, const std::vector<std::string>& args, std::string activation_token) {
    if (!activation_token.empty() && app.desktop()) app.desktop()->keep_activation_token(std::move(activation_token));
    if (asks_for_capture(args)) {
        ask_for_capture(app);
    } else {
        show_main(app);
    }
}

void ask_for_capture(Application& app) {
    // Set before the event, so a page that reacts to it finds the request waiting. Several
    // requests before a take count as one.
    app.state().capture_asked = true;
    app.events().emit("varnok://capture-asked", nullptr);
}

bool take_capture_request(Application& app) { return std::exchange(app.state().capture_asked, false); }

}  // namespace varnok::core
