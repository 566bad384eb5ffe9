#pragma once
// What another start of the program asks of the running one: `varnok --capture` the capture
// panel, any other start the main window. Both come forward with the start's activation token.

#include <string>
#include <vector>

namespace varnok::core {

class Application;

// The argument that asks for the capture panel; the page opens it, since the page knows what it shows.
inline constexpr const char* capture_argument = "--capture";

// `args` as the program got them, its path first.
bool asks_for_capture(const std::vector<std::string>& args);

// Keeps the token for the window that comes forward, then asks for the panel or shows the main window.
void answer_second_start(Application& app, const std::vector<std::string>& args, std::string activation_token);

// Marks the request and tells the pages ("varnok://capture-asked"); a request made before the
// main page listens waits for it.
void ask_for_capture(Application& app);

// Whether a request waits; it is taken, so each opens the panel once.
bool take_capture_request(Application& app);

}  // namespace varnok::core
