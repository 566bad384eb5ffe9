#pragma once
// The logo drawn at the windows' icon size when the program was built (8-bit RGBA rows).

namespace varnok::shell::desktop {

struct WindowIconPixels {
    int width;
    int height;
    const unsigned char* rgba;  // width × height × 4 bytes
};

extern const WindowIconPixels window_icon_pixels;

}  // namespace varnok::shell::desktop
