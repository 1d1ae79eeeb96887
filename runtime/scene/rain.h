#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

constexpr int RAIN_DROP_COUNT = 60;

struct RainDrop {
    int32_t x = 0;
    int32_t y = 0;
    int32_t life = 0; // ticks left at this place
};

// The area's rain: a fixed set of slanted streaks, each staying put for a few
// ticks before it jumps to a new random place.
class Rain {
public:
    Rain() = default;
    ~Rain();
    Rain(const Rain&) = delete;
    Rain& operator=(const Rain&) = delete;

    // Replaces any earlier drops with n new ones at random places; drop i lives (i % 8) + 1 ticks.
    void init(int n);
    // One tick: every drop ages; a drop whose life runs out jumps and lives 8 ticks.
    void update();
    // One streak per drop, the first count / 4 in blue grey, the rest in light blue.
    void draw(BITMAP* target) const;
    // Calls f(y) for each line 0 <= y < height that drop i's streak can set.
    template <typename F>
    void forEachLine(int i, int height, F f) const
    {
        const int32_t top = drops[i].y - STREAK_HALF_HEIGHT, bottom = drops[i].y + STREAK_HALF_HEIGHT;
        for (int32_t y = top < 0 ? 0 : top; y <= bottom && y < height; ++y)
            f(static_cast<int>(y));
    }
    static constexpr int32_t STREAK_HALF_WIDTH = 15, STREAK_HALF_HEIGHT = 35;

    int32_t count = 0;
    RainDrop* drops = nullptr;

private:
    // The pixels fastline set for a streak that its target's clip cuts, kept
    // while the drop stays at that place on a target of that size and clip.
    struct CutStreak {
        int32_t x = 0, y = 0;
        int w = 0, h = 0, cl = 0, ct = 0, cr = 0, cb = 0;
        bool known = false;
        std::vector<int32_t> pixels; // y * w + x of each pixel on the target
    };
    const CutStreak& cutStreak(int drop, const BITMAP* target) const;
    mutable std::vector<CutStreak> cut_;
    mutable BITMAP* scratch_ = nullptr; // all index 0 between uses
};
