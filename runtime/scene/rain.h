#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <functional>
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
    // blue. rowsLeft (one entry per row of target, not 0 for a row left):
    // rows with something over the rain. While the rain stands as set
    // (standsAsSet) nothing is set on them, as they still hold what the last
    // draw set there; else, given cover (the target's size), the pixels of
    // theirs not 0 in cover are left as they are, the layer's; without a
    // cover they are not left.
    void draw(BITMAP* target, const uint8_t* rowsLeft = nullptr, const BITMAP* cover = nullptr) const;
    // Whether the last draw on a target of this width set every streak on its
    // lines directly and every drop still stands there.
    bool standsAsSet(const BITMAP* target) const;
    // Where the last draw set drop i's pixels on the lines directly, on a
    // target `width` wide: false when it set none that way (the drop was left
    // to fastline, or not drawn).
    bool setAt(int i, int32_t& x, int32_t& y, int& width) const;
    // Calls f(y * width + x) for each of those pixels; false when they are
    // no longer known (nothing was called).
    bool forEachPixelSet(int i, const std::function<void(uint32_t)>& f) const;
    // The same, each of those pixels of `to` set from `from` at the same
    // place, but for those where cover (laid out as `to`, when given) is not 0.
    bool copyPixelsSet(int i, uint8_t* to, const uint8_t* from, const uint8_t* cover = nullptr) const;
    // Changes whenever init replaces the drops.
    uint32_t version() const { return version_; }
    static constexpr int32_t STREAK_HALF_WIDTH = 15, STREAK_HALF_HEIGHT = 35;

    int32_t count = 0;
    RainDrop* drops = nullptr;

private:
    template <typename F>
    bool visitPixelsSet(int i, F&& f) const;
    // The pixels fastline set for a streak that its target's clip cuts, kept
    // while the drop stays at that place on a target of that size and clip.
    struct CutStreak {
        int32_t x = 0, y = 0;
        int w = 0, h = 0, cl = 0, ct = 0, cr = 0, cb = 0;
        bool known = false;
        std::vector<int32_t> pixels; // y * w + x of each pixel on the target
    };
    const CutStreak& cutStreak(int drop, const BITMAP* target) const;
    // The streak's pixels as distances from its centre on target, whose lines
    // lie one pitch apart; null when they do not.
    const int32_t* streakAlongLines(const BITMAP* target) const;
    mutable std::vector<int32_t> along_;
    mutable ptrdiff_t alongPitch_ = 0;
    mutable std::vector<CutStreak> cut_;
    struct SetStreak {
        bool set = false, cut = false;
        int32_t x = 0, y = 0;
        int width = 0;
    };
    mutable std::vector<SetStreak> set_;
    mutable std::vector<int32_t> leftAbove_; // during draw: the rows left above each row
    uint32_t version_ = 0;
    mutable BITMAP* scratch_ = nullptr; // all index 0 between uses
};
