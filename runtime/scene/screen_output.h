#pragma once

#include <allegro.h>

#include <string>
#include <vector>

// Everything that reaches the real screen goes through this seam: copying the
// back buffer, setting the screen's palette and the palette fades. The game
// uses the Allegro implementation; tests and tools use the recording one, which
// needs no display.
class ScreenOutput {
public:
    virtual ~ScreenOutput();
    // Copies w by h pixels of the back buffer to (0, 0) of the screen.
    virtual void show(BITMAP* backBuffer, int w, int h) = 0;
    // Makes pal the screen's palette at once.
    virtual void setPalette(const RGB* pal) = 0;
    // Fades the screen from black to pal; speed 1 (slow) to 64 (instant).
    virtual void fadeIn(const RGB* pal, int speed) = 0;
    // Fades the screen's palette to black.
    virtual void fadeOut(int speed) = 0;
};

// The game's screen: Allegro's screen bitmap, set_palette, fade_in, fade_out.
// Only what differs from the frame shown last is copied: the band of rows from
// the first to the last changed row, from its first to its last changed
// column; nothing when the frame is the same. Only show draws on the screen,
// so the screen always holds the last frame shown.
class AllegroScreenOutput : public ScreenOutput {
public:
    ~AllegroScreenOutput() override;
    void show(BITMAP* backBuffer, int w, int h) override;
    void setPalette(const RGB* pal) override;
    void fadeIn(const RGB* pal, int speed) override;
    void fadeOut(int speed) override;

private:
    BITMAP* shown_ = nullptr; // the frame on the screen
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
