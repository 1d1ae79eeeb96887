#pragma once

// The overlay panels' common base: the dialogue box, the save-slot chooser,
// the world map, the pause menu and the tilt counter all derive from Panel.
// A panel does nothing until it is opened; while open (`visible`) it is
// advanced once per tick and drawn once per frame by the PanelManager, and
// it leaves its answer in `resultValue` for the owning game state.

#include <allegro.h>

#include <cstdint>
#include <istream>
#include <ostream>

#include "runtime/scene/frame_changes.h"
#include "runtime/scene/scene.h"

class Panel {
public:
    Panel() = default;
    // Virtual so that no panel is ever destroyed through a Panel* without its
    // own destructor running.
    virtual ~Panel() = default;

    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // One tick. Default: nothing.
    virtual void update() {}
    // Default: closed, ticks, phase and result 0.
    virtual void reset() { startOver(false, 0); }
    // Default: visible, ticks, phase and result 0; true.
    virtual bool open()
    {
        startOver(true, 0);
        return true;
    }
    // Default: not visible; true.
    virtual bool close()
    {
        visible = false;
        return true;
    }
    virtual bool isClosed() { return !visible; }
    virtual int32_t result() { return resultValue; }
    // Before a frame is drawn, while open: what draw will change
    // (frame_path.h). Default: the whole frame, drawn afresh.
    virtual void report(FrameChanges& changes)
    {
        changes.redraw(this, 0, PixelRect{0, 0, SCREEN_WIDTH, SCREEN_HEIGHT});
    }
    // One frame onto the target. Default: nothing.
    virtual void draw(BITMAP* target) {}
    // One frame onto a target that is owed a clear to 0: the clear, then
    // draw. A panel whose kept drawing covers the whole target copies it in
    // place of the clear.
    virtual void drawOverClear(BITMAP* target)
    {
        if (target)
            clear_to_color(target, 0);
        draw(target);
    }
    // The panel's area-file section, if it has one. Default: nothing.
    virtual void load(std::istream& in) {}
    virtual void save(std::ostream& out, int32_t indent) {}
    virtual void setPhase(int32_t p)
    {
        ticks = 0;
        phase = p;
    }

    // Open (`shown`) or closed, in `firstPhase`, with the tick count and the
    // result 0: what opening and resetting a panel begin with.
    void startOver(bool shown, int32_t firstPhase)
    {
        visible = shown;
        ticks = 0;
        phase = firstPhase;
        resultValue = 0;
    }

    bool visible = false;    // open; while false update and draw do nothing
    int32_t ticks = 0;       // a tick counter each panel uses its own way
    int32_t phase = 0;       // the panel's current phase, numbered by each panel
    int32_t resultValue = 0; // the answer to the owner (0: none)
};
