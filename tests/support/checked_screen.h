#pragma once

// The screen-copy fixture: the game's own screen output copying to a memory
// bitmap that stands for the screen; after every show the screen is compared
// with the back buffer.

#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "support/bitmap_compare.h"

class CheckedScreen : public AllegroScreenOutput {
public:
    explicit CheckedScreen(BITMAP* target) : AllegroScreenOutput(target), target_(target) {}
    void show(BITMAP* backBuffer, int w, int h) override
    {
        AllegroScreenOutput::show(backBuffer, w, h);
        check(backBuffer);
    }
    void showChanged(BITMAP* backBuffer, int w, int h, const std::vector<ChangeRect>* changed) override
    {
        if (!changed) {
            show(backBuffer, w, h);
            return;
        }
        ++changedShows;
        AllegroScreenOutput::showChanged(backBuffer, w, h, changed);
        check(backBuffer);
    }

    static uint64_t frameHash(const BITMAP* b)
    {
        uint64_t h = 1469598103934665603ull;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x)
                h = (h ^ b->line[y][x]) * 1099511628211ull;
        return h;
    }

    std::string where;
    bool recording = false;
    std::vector<uint64_t> frames; // each frame shown while recording
    int shows = 0;
    // The shows told which places changed (copying those alone).
    int changedShows = 0;
    int mismatches = 0;
    std::string firstMismatch;

private:
    void check(BITMAP* backBuffer)
    {
        ++shows;
        if (recording)
            frames.push_back(frameHash(target_));
        const std::string difference = firstDifference(backBuffer, target_);
        if (!difference.empty()) {
            if (mismatches == 0)
                firstMismatch = where + " show " + std::to_string(shows) + " at " + difference;
            ++mismatches;
        }
    }

    BITMAP* target_;
};

// A cleared 640 x 480 memory bitmap standing for the screen, in `target`, and
// the headless Scene (which the game starts around) copying to it through a
// CheckedScreen, which is returned; null when either cannot be made.
inline CheckedScreen* createCheckedScene(BITMAP*& target)
{
    target = create_bitmap_ex(8, 640, 480);
    if (!target)
        return nullptr;
    clear_to_color(target, 0);
    auto* checked = new CheckedScreen(target);
    return Scene::createHeadless(checked) ? checked : nullptr;
}
