#include "core/tray_image.hpp"

#include <algorithm>
#include <cstdlib>

namespace varnok::core {
namespace {

constexpr int margin = 4;
constexpr int square = 10;
constexpr int gap = 3;
constexpr int grid = 3 * square + 2 * gap;

// Where v lies along the grid: the square it falls in (0..2) and its place in it, or how
// far outside the nearest square it is.
struct Along {
    int place;     // 0..square-1 inside a square, else -1
    int distance;  // 0 inside a square, else how many pixels to the nearest one
};

Along along(int v) {
    const int inside = v - margin;
    if (inside >= 0 && inside < grid && inside % (square + gap) < square) return {inside % (square + gap), 0};
    int nearest = tray_image_size;
    for (int first = 0; first < grid; first += square + gap) {
        const int last = first + square - 1;
        nearest = std::min(nearest, inside < first ? first - inside : inside - last);
    }
    return {-1, nearest};
}

// The squares' own alpha, with softened corners.
uint8_t square_alpha(int px, int py) {
    const bool x_edge = px == 0 || px == square - 1;
    const bool y_edge = py == 0 || py == square - 1;
    const bool x_near = px == 1 || px == square - 2;
    const bool y_near = py == 1 || py == square - 2;
    if (x_edge && y_edge) return 84;
    if ((x_edge && y_near) || (y_edge && x_near)) return 235;
    return 255;
}

// The white ring: full one pixel out, half the next, and rounded at its outer corners.
uint8_t ring_alpha(int dx, int dy) {
    const int distance = std::max(dx, dy);
    if (distance == 0 || distance > 2) return 0;
    if (dx == 2 && dy == 2) return 0;
    if (distance == 2 || (dx == 1 && dy == 1)) return 140;
    return 255;
}

}  // namespace

std::vector<uint8_t> tray_image_rgba() {
    std::vector<uint8_t> pixels(static_cast<size_t>(tray_image_size) * tray_image_size * 4, 0);
    for (int y = 0; y < tray_image_size; ++y) {
        for (int x = 0; x < tray_image_size; ++x) {
            uint8_t* pixel = &pixels[(static_cast<size_t>(y) * tray_image_size + x) * 4];
            const Along ax = along(x), ay = along(y);
            if (ax.place >= 0 && ay.place >= 0) {
                pixel[0] = pixel[1] = pixel[2] = 0x1a;
                pixel[3] = square_alpha(ax.place, ay.place);
                continue;
            }
            const uint8_t ring = ring_alpha(ax.distance, ay.distance);
            if (ring == 0) continue;
            pixel[0] = pixel[1] = pixel[2] = 0xff;
            pixel[3] = ring;
        }
    }
    return pixels;
}

}  // namespace varnok::core
