#pragma once

#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/scene/frame_changes.h"

// Everything that reaches the real screen goes through this seam: copying the
// back buffer, setting the screen's palette and the palette fades. The game
// uses the Allegro implementation; tests and tools use the recording one, which
// needs no display.
class ScreenOutput {
public:
    virtual ~ScreenOutput();
    // Makes the screen show the w by h pixels of the back buffer from (0, 0).
    virtual void show(BITMAP* backBuffer, int w, int h) = 0;
    // The same, told that the back buffer differs from the frame shown last
    // only within `changed` (null: anywhere). By default, show.
    virtual void showChanged(BITMAP* backBuffer, int w, int h, const std::vector<ChangeRect>* changed)
    {
        show(backBuffer, w, h);
    }
    // Makes pal the screen's palette at once.
    virtual void setPalette(const RGB* pal) = 0;
    // Fades the screen from black to pal; speed 1 (slow) to 64 (instant).
    virtual void fadeIn(const RGB* pal, int speed) = 0;
    // Fades the screen's palette to black.
    virtual void fadeOut(int speed) = 0;
};

// The game's screen: Allegro's screen bitmap, set_palette, fade_in, fade_out.
// Only show and showChanged draw on the screen, so the screen always holds
// the frame shown last; a copy of it is kept. Each show compares the back buffer with that
// copy, row by row and in blocks of 16 rows by 32 columns, and copies the
// blocks that differ (side by side and one under the other, as one copy where
// they line up); nothing when the frame is the same. Nothing
// else is asked or trusted: whatever drew the back buffer, the screen then
// holds exactly it. Given a target, a memory bitmap that stands for the
// screen (benchmarks and tests), show copies to it the same way and compares
// with the target itself.
class AllegroScreenOutput : public ScreenOutput {
public:
    explicit AllegroScreenOutput(BITMAP* target = nullptr);
    ~AllegroScreenOutput() override;
    void show(BITMAP* backBuffer, int w, int h) override;
    // Compares and copies as show does, within the changed places only
    // (with the frame check, the screen is then compared with the back
    // buffer whole).
    void showChanged(BITMAP* backBuffer, int w, int h, const std::vector<ChangeRect>* changed) override;
    void setPalette(const RGB* pal) override;
    void fadeIn(const RGB* pal, int speed) override;
    void fadeOut(int speed) override;
    // How many pixels have been copied to the screen so far (for tests).
    uint64_t pixelsCopied() const { return pixelsCopied_; }

private:
    void copyBand(BITMAP* backBuffer, BITMAP* to, int left, int top, int right, int bottom);
    // The blocks of left <= x < right, top <= y < bottom that differ from
    // the frame shown last, copied (in blocks from left).
    void copyDiffering(BITMAP* backBuffer, BITMAP* to, int left, int top, int right, int bottom);

    BITMAP* target_ = nullptr;
    BITMAP* shown_ = nullptr; // the frame on the screen (the target itself when given)
    int shownW_ = 0;
    int shownH_ = 0;
    uint64_t pixelsCopied_ = 0;
    // While show runs: which blocks of a strip differ, and the copies that
    // may still grow down (right and bottom exclusive).
    struct Rect {
        int left, top, right, bottom;
    };
    std::vector<uint64_t> differs_;
    std::vector<Rect> open_, next_;
};

// No display: remembers what would have reached the screen.
class RecordingScreenOutput : public ScreenOutput {
public:
    void show(BITMAP* backBuffer, int w, int h) override;
    void setPalette(const RGB* pal) override;
    void fadeIn(const RGB* pal, int speed) override;
    void fadeOut(int speed) override;

    // One entry per call: "show", "setPalette", "fadeIn 8", "fadeOut 4".
    std::vector<std::string> calls;
    int shows = 0;
    // The palette the screen would now show (after setPalette / fadeIn; black after fadeOut).
    PALETTE screenPalette = {};
};
