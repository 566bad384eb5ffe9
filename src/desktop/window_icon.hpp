#pragma once
// The windows' icon: the logo from the embedded pages, drawn at 32 by 32.

#include "context/web_asset_table.hpp"

namespace varnok::shell::desktop {

// Sets the default icon of every window; without an SVG loader the system's icon stays.
void set_default_window_icon(const context::WebAssetTable& assets);

}  // namespace varnok::shell::desktop
