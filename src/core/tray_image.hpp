#pragma once
// The tray icon's picture: a 3 x 3 grid of dark squares, each ringed in white, so that
// it shows on dark panels as well as on light ones.

#include <cstdint>
#include <vector>

namespace varnok::core {

inline constexpr int tray_image_size = 44;

// tray_image_size x tray_image_size pixels, row by row, each R, G, B and A
// (not premultiplied).
std::vector<uint8_t> tray_image_rgba();

}  // namespace varnok::core
