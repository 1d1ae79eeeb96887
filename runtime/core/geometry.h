#pragma once

#include <cstdint>

// A rectangle in screen pixels: what a texture or an animated texture covers.
struct PixelRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
