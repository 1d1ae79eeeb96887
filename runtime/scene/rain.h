#pragma once

#include <allegro.h>

#include <cstddef>
#include <climits>
#include <cstdint>
#include <vector>

class FrameChanges;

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
    // Each streak to the frame's record: its box, and where it stands.
    void report(FrameChanges& changes) const;
    // What draw puts on target (the frame changes stands for, unclipped)
    // within the places that changes only: the same pixels, not those of
    // lines cut to those places (fastline's clipping moves them).
    void drawWithin(BITMAP* target, const FrameChanges& changes) const;

    static constexpr int32_t STREAK_HALF_WIDTH = 15, STREAK_HALF_HEIGHT = 35;

    int32_t count = 0;
    RainDrop* drops = nullptr;

private:
    // The streak's pixels as distances from its centre on target, whose lines
    // lie one pitch apart; null when they do not.
    const int32_t* streakAlongLines(const BITMAP* target) const;
    mutable std::vector<int32_t> along_;
    // Where a streak crossing the target's edge is drawn by fastline to be
    // read back; 0 but while it is read.
    mutable BITMAP* edge_ = nullptr;
    // For each drop across the edge, the pixels fastline gave it there (as
    // y << 16 | x), and the place and target width they were found for.
    struct EdgePixels {
        int32_t x = INT32_MIN, y = INT32_MIN, w = 0;
        std::vector<uint32_t> at;
    };
    mutable std::vector<EdgePixels> edgePixels_;
    const EdgePixels* edgePixelsOf(int i, const BITMAP* target) const;
    mutable ptrdiff_t alongPitch_ = 0;
};
