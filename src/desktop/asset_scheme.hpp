#pragma once
// The application's own origin, varnok://localhost/: every request is
// answered from the embedded asset table.

#include "context/web_asset_table.hpp"

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace varnok::shell::desktop {

inline constexpr std::string_view own_origin = "varnok://localhost";

// Whether the address belongs to the application's own origin.
bool is_own_origin(std::string_view uri);

// Registers the scheme on the context, secure and CORS-enabled. The table
// must outlive the context. With a state root, the main page carries the
// window's last screen while it is still true (last_screen.hpp).
void register_asset_scheme(WebKitWebContext* context, const context::WebAssetTable& table,
                           std::optional<std::string> state_root);

}  // namespace varnok::shell::desktop
