#pragma once

#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

// Everything that reaches the real screen goes through this seam: copying the
// back buffer, setting the screen's palette and the palette fades. The game
// uses the Allegro implementation; tests and tools use the recording one, which
// needs no display.
class ScreenOutput {
public:
    virtual ~ScreenOutput();
    // What is known of a row against the frame shown last.
    enum RowState : uint8_t {
        ROW_SAME = 0,     // the same
        ROW_MAYBE = 1,    // may have changed: compared
        ROW_CHANGED = 2,  // has as a rule changed: copied without comparing
    };
    // The columns left <= x < right of a row (none when left >= right).
    struct Span {
        int16_t left = 0, right = 0;
    };
    // A rectangle that has changed whatever its rows say (right and bottom
    // exclusive): the small moving things over a frame otherwise the same.
    struct Box {
        int left, top, right, bottom;
    };
    // Copies w by h pixels of the back buffer to (0, 0) of the screen. rows
    // (one RowState per row) says what is known of each row; null: every row
    // may have changed. spans (one per row; null: whole rows) gives the
    // columns a ROW_MAYBE row can differ in. boxes (null: none) are copied
    // too, whatever the rows under them say.
    virtual void show(BITMAP* backBuffer, int w, int h, const uint8_t* rows, const Span* spans,
                      const std::vector<Box>* boxes) = 0;
    // Makes pal the screen's palette at once.
    virtual void setPalette(const RGB* pal) = 0;
    // Fades the screen from black to pal; speed 1 (slow) to 64 (instant).
    virtual void fadeIn(const RGB* pal, int speed) = 0;
    // Fades the screen's palette to black.
    virtual void fadeOut(int speed) = 0;
};

// The game's screen: Allegro's screen bitmap, set_palette, fade_in, fade_out.
// Only what differs from the frame shown last is copied: each band of changed
// rows (changed rows a few rows apart share a band), a short band from its
// first to its last changed column; nothing when the frame is the same. Only show
// draws on the screen, so the screen always holds the last frame shown; a copy
// of it is kept to compare with. Given a target, a memory bitmap that stands
// for the screen (benchmarks and tests), show copies to it the same way and
// compares with the target itself.
class AllegroScreenOutput : public ScreenOutput {
public:
    explicit AllegroScreenOutput(BITMAP* target = nullptr);
    ~AllegroScreenOutput() override;
    void show(BITMAP* backBuffer, int w, int h, const uint8_t* rows, const Span* spans,
              const std::vector<Box>* boxes) override;
    void setPalette(const RGB* pal) override;
    void fadeIn(const RGB* pal, int speed) override;
    void fadeOut(int speed) override;
    // How many rows have been copied to the screen so far (for tests).
    uint64_t rowsCopied() const { return rowsCopied_; }
    // How many pixels of boxes have been copied so far (for tests).
    uint64_t boxPixelsCopied() const { return boxPixels_; }

private:
    void copyBand(BITMAP* backBuffer, BITMAP* to, int left, int top, int right, int bottom);
    void copyBoxes(BITMAP* backBuffer, BITMAP* to, int w, int h, const std::vector<Box>& boxes);

    BITMAP* target_ = nullptr;
    BITMAP* shown_ = nullptr; // the frame on the screen (the target itself when given)
    int shownW_ = 0;
    int shownH_ = 0;
    uint64_t rowsCopied_ = 0;
    uint64_t boxPixels_ = 0;
};

// No display: remembers what would have reached the screen.
class RecordingScreenOutput : public ScreenOutput {
public:
    void show(BITMAP* backBuffer, int w, int h, const uint8_t* rows, const Span* spans,
              const std::vector<Box>* boxes) override;
    void setPalette(const RGB* pal) override;
    void fadeIn(const RGB* pal, int speed) override;
    void fadeOut(int speed) override;

    // One entry per call: "show", "setPalette", "fadeIn 8", "fadeOut 4".
    std::vector<std::string> calls;
    int shows = 0;
    // The palette the screen would now show (after setPalette / fadeIn; black after fadeOut).
    PALETTE screenPalette = {};
};
