#include "core/tray_image.hpp"

#include <cstdlib>

#include <gtest/gtest.h>

namespace varnok::core {
namespace {

// The grey a panel of grey `background` shows at (x, y), the picture laid over it.
int shown_at(const std::vector<uint8_t>& rgba, int x, int y, int background) {
    const uint8_t* pixel = &rgba[(static_cast<size_t>(y) * tray_image_size + x) * 4];
    const int grey = (pixel[0] + pixel[1] + pixel[2]) / 3;
    return (grey * pixel[3] + background * (255 - pixel[3])) / 255;
}

// How far the pixel that stands out most from the panel inside the box does.
int strongest_contrast(const std::vector<uint8_t>& rgba, int left, int top, int size, int background) {
    int strongest = 0;
    for (int y = std::max(0, top); y < std::min(tray_image_size, top + size); ++y) {
        for (int x = std::max(0, left); x < std::min(tray_image_size, left + size); ++x) {
            strongest = std::max(strongest, std::abs(shown_at(rgba, x, y, background) - background));
        }
    }
    return strongest;
}

TEST(TrayImage, EverySquareStandsOutOnDarkAndLightPanels) {
    const auto rgba = tray_image_rgba();
    ASSERT_EQ(rgba.size(), static_cast<size_t>(tray_image_size * tray_image_size * 4));
    for (int background : {0x00, 0x30, 0x80, 0xf0, 0xff}) {
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                // The square's 10-pixel box and the 2 pixels around it.
                const int left = 4 + column * 13 - 2, top = 4 + row * 13 - 2;
                EXPECT_GE(strongest_contrast(rgba, left, top, 14, background), 100)
                    << "square " << row << "," << column << " on grey " << background;
            }
        }
    }
}

TEST(TrayImage, SquaresAreDarkAndTheRimAroundTheGridIsClear) {
    const auto rgba = tray_image_rgba();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_LT(shown_at(rgba, 4 + column * 13 + 5, 4 + row * 13 + 5, 0xff), 0x40);
        }
    }
    // The outermost pixels are clear, so the picture is no box on the panel.
    for (int i = 0; i < tray_image_size; ++i) {
        for (int edge : {0, tray_image_size - 1}) {
            EXPECT_EQ(rgba[(static_cast<size_t>(edge) * tray_image_size + i) * 4 + 3], 0);
            EXPECT_EQ(rgba[(static_cast<size_t>(i) * tray_image_size + edge) * 4 + 3], 0);
        }
    }
}

}  // namespace
}  // namespace varnok::core
