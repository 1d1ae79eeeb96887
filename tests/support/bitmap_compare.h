#pragma once

// For drawing tests: a noisy picture to draw over, so that a byte left alone
// or written twice shows, and where two bitmaps first differ.

#include <allegro.h>

#include <cstdint>
#include <cstring>
#include <string>

inline void fillNoise(BITMAP* bmp, unsigned seed)
{
    for (int y = 0; y < bmp->h; ++y)
        for (int x = 0; x < bmp->w; ++x) {
            seed = seed * 1103515245u + 12345u;
            bmp->line[y][x] = static_cast<uint8_t>(seed >> 16);
        }
}

// "(x, y) a vs b" at the first difference, or "" when they are the same.
inline std::string firstDifference(BITMAP* a, BITMAP* b)
{
    for (int y = 0; y < a->h; ++y) {
        if (std::memcmp(a->line[y], b->line[y], static_cast<size_t>(a->w)) == 0)
            continue;
        for (int x = 0; x < a->w; ++x)
            if (a->line[y][x] != b->line[y][x])
                return "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(a->line[y][x]) +
                       " vs " + std::to_string(b->line[y][x]);
    }
    return "";
}
