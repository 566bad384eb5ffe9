#pragma once
// The logo drawn at the windows' icon size when the program was built (8-bit RGBA rows).

#include <vector>

namespace varnok::shell::desktop {

struct WindowIconPixels {
    int width;
    int height;
    std::vector<unsigned char> rgba;
};

extern const WindowIconPixels window_icon_pixels;

}  // namespace varnok::shell::desktop
