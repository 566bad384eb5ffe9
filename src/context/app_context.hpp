#pragma once
// The application's built-in context: its configuration and the file-system
// scope the pages start with.

#include <string>
#include <vector>

namespace varnok::context {

struct WindowConfig {
    std::string label;
    std::string page;
    std::string title;
    int width;
    int height;
    int min_width;
    int min_height;
};

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;  // created when the event loop is ready
};

AppContext app_context();

// The patterns the "main" window's file access starts with, "$HOME" replaced.
std::vector<std::string> main_window_scope_patterns(const std::string& home_directory);

}  // namespace varnok::context
