#pragma once
// The application's built-in context: its configuration, the pages' embedded
// files and the windows' permissions. Built once at start-up.

#include "context/permission_table.hpp"
#include "context/web_asset_table.hpp"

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
    WebAssetTable assets;
    PermissionTable permissions;
};

// Takes the embedded asset table the shell hands over.
AppContext app_context(WebAssetTable assets);

}  // namespace varnok::context
