#pragma once

// The loop's frame drawn twice from the same back buffer (what the cycle's
// update left there, and the clear it may still owe, or the frame before
// kept): with the frame caches off, then with them on, the frame that stays;
// the two are compared pixel by pixel. Drawing changes no state, so the
// second drawing finds everything as the first did.

#include <allegro.h>

#include <string>

#include "runtime/game/game.h"
#include "runtime/scene/scene.h"
#include "support/bitmap_compare.h"

class CompareSteps : public LoopSteps {
public:
    void drawFrame(Game& game) override
    {
        if (!compare) {
            LoopSteps::drawFrame(game);
            ++frames;
            return;
        }
        // The clear the tick owes is owed again to each drawing, so that
        // each finds the back buffer as the update left it. What lies under
        // an owed clear counts for nothing: it is scribbled over, so that a
        // drawing that neither clears nor covers a pixel shows.
        Scene* scene = Scene::instance();
        bool clearOwed = false;
        BITMAP* back = scene->backBufferAsItIs(clearOwed);
        // A back buffer kept from the frame shown last is what the cached
        // drawing starts from.
        const bool kept = scene->backBufferKept(), shown = scene->keptShown();
        if (!before) {
            before = create_bitmap_ex(8, back->w, back->h);
            without = create_bitmap_ex(8, back->w, back->h);
        }
        if (clearOwed && !kept) {
            for (int y = 0; y < back->h; ++y)
                for (int x = 0; x < back->w; ++x)
                    back->line[y][x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
        }
        blit(back, before, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(false);
        LoopSteps::drawFrame(game);
        blit(back, without, 0, 0, 0, 0, back->w, back->h);
        blit(before, back, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(true);
        if (clearOwed)
            scene->clearBackBuffer();
        scene->restoreKeptShown(shown);
        keptFrames += scene->backBufferKept() ? 1 : 0;
        LoopSteps::drawFrame(game);
        ++frames;
        const std::string difference = firstDifference(back, without);
        if (!difference.empty()) {
            if (mismatches == 0)
                firstMismatch = where + " frame " + std::to_string(frames) + " at " + difference;
            ++mismatches;
        }
    }
    void waitForTick() override {}
    ~CompareSteps() override
    {
        if (before)
            destroy_bitmap(before);
        if (without)
            destroy_bitmap(without);
    }

    BITMAP* before = nullptr;
    BITMAP* without = nullptr;
    bool compare = true; // else each frame is drawn once, as the game does
    int frames = 0;
    // Of them, those drawn on the back buffer kept from the frame before.
    int keptFrames = 0;
    int mismatches = 0;
    std::string where;
    std::string firstMismatch;
};
