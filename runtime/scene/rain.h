#pragma once

#include <allegro.h>

#include <cstddef>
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
    // One streak per drop, the first count / 4 in blue grey, the rest in light
    // blue: what fastline draws from the top right to the bottom left corner
    // of the streak's box. On an 8-bit memory bitmap a streak wholly inside
    // the clip is set from fastline's own shape, taken once.
    void draw(BITMAP* target) const;
    static constexpr int32_t STREAK_HALF_WIDTH = 15, STREAK_HALF_HEIGHT = 35;

    int32_t count = 0;
    RainDrop* drops = nullptr;

private:
    // The streak's pixels as distances from its centre on target, whose lines
    // lie one pitch apart; null when they do not.
    const int32_t* streakAlongLines(const BITMAP* target) const;
    mutable std::vector<int32_t> along_;
    mutable ptrdiff_t alongPitch_ = 0;
};
