#pragma once

// The tilt counter: a small picture that slides down from the top edge at the
// top right and shows, as two numbers, the tilt moves left on the tilt tile
// the hero stands on.

#include "runtime/panels/panel.h"
#include "runtime/world/tilt_display.h"

#include <cstdint>

class TiltPanel : public Panel, public TiltDisplay {
public:
    // Phases.
    static constexpr int32_t IDLE = 0; // opened without its datafile objects
    static constexpr int32_t SLIDING_IN = 1;
    static constexpr int32_t SHOWN = 2;
    static constexpr int32_t LEAVING = 3; // waiting, then sliding out

    static TiltPanel* instance();
    // Also the tilt tiles' display while it exists.
    static TiltPanel* create();
    static void destroy();

    TiltPanel() = default;
    ~TiltPanel() override = default;

    void update() override;
    void reset() override;
    bool open() override;
    void report(FrameChanges& changes) override;
    void draw(BITMAP* target) override;
    virtual bool hide();

    // count = n; with 0 the same as hide.
    void setCount(int32_t n);

    // What the tilt tiles tell: opened with the moves left, then the count.
    void tiltStarted(int32_t movesLeft) override;
    void tiltMovesLeft(int32_t movesLeft) override { setCount(movesLeft); }
    void tiltEnded() override { hide(); }

    int32_t y = 0;             // top edge of the picture on screen, -height .. 0
    int32_t count = 0;         // tilt moves left
    int32_t pictureIndex = -1; // "TILT_PANEL", -1 when absent
    int32_t fontIndex = -1;    // "TILT_PANEL_FONT", -1 when absent
    int32_t width = 0;         // picture size
    int32_t height = 0;

private:
    // Looks the indexes up again when the Scene's datafile has changed since
    // they were taken (an unloaded datafile gives -1).
    void refreshIndexes();
    uint32_t generation_ = 0;
    bool resolved_ = false;

    static TiltPanel* instance_;
};
