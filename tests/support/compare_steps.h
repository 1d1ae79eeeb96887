#pragma once

#include <allegro.h>

#include <functional>
#include <string>

#include "runtime/game/game.h"
#include "runtime/scene/scene.h"
#include "support/bitmap_compare.h"

// The loop's frame drawn twice from the same back buffer (what the cycle's
// update left there, and the clear it may still owe, or the frame before
// kept): with the frame caches off, then with them on, the frame that stays;
// the two are compared pixel by pixel, and the first difference of the
// latest frame kept. Drawing changes no state, so the second drawing finds
// everything as the first did.
class FrameCompareSteps : public LoopSteps {
public:
    FrameCompareSteps();
    ~FrameCompareSteps() override;
    void drawFrame(Game& game) override;
    void waitForTick() override {}

    // Called before the frame's first drawing; what it returns, before the second.
    std::function<std::function<void()>()> keepState;
    // "(x, y) plain vs cached" at the latest frame's first difference, else "".
    std::string difference;
    // Frames drawn on the back buffer kept from the frame before.
    int keptFrames = 0;
    // Both drawings of the latest frame to <folder>/plain.bmp and cached.bmp.
    void save(const std::string& folder) const;

private:
    BITMAP* noise_ = nullptr;
    BITMAP* before_ = nullptr;
    BITMAP* plain_ = nullptr;
};

// The same, counting: every frame, and those whose drawings differed, the
// first of them named. Off (compare false), each frame is drawn once, as
// the game does.
class CompareSteps : public FrameCompareSteps {
public:
    void drawFrame(Game& game) override
    {
        if (compare)
            FrameCompareSteps::drawFrame(game);
        else
            LoopSteps::drawFrame(game);
        ++frames;
        if (compare && !difference.empty()) {
            if (mismatches == 0)
                firstMismatch = where + " frame " + std::to_string(frames) + " at " + difference;
            ++mismatches;
        }
    }

    bool compare = true;
    int frames = 0;
    int mismatches = 0;
    std::string where;
    std::string firstMismatch;
};
