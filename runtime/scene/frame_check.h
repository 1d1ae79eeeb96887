#pragma once

// The frame check: proof, on every frame, that the caches change no pixel.
//
// A build made with the CMake option FRAME_CHECK draws every frame twice.
// First as always, with every cache on: that frame is the one shown. Then
// again from the same back buffer, the plain way: every cache bypassed (the
// draw list walked in order, every panel and overlay drawn from its state,
// Allegro's own routines in place of the game's row writers). The two are
// compared pixel by pixel, and so is every kept drawing (KeptLayer) with its
// plain painting wherever it is drawn. Any difference stops the program with
// a message on standard error naming the state, the frame's number and the
// first differing pixel: its place and both colours. The cached drawing
// starts from the back buffer kept from the frame before when the frame
// keeps it (a drawer that did not report a change leaves that frame's pixels
// there), and the plain one from a clear; what lies under a clear the frame
// still owes is scribbled over first, so that a cached drawing that neither
// clears nor covers a pixel shows too.
//
// A drawing must therefore change nothing but pixels: drawing the same state
// twice draws the same frame. Where a drawer's own state counts its draw
// calls (the world map's rings), it counts only when redrawing() is false.
// Builds without the option carry none of this: checkedFrame only draws.

#include <cstdint>
#include <functional>
#include <string>

#ifndef FRAME_CHECK
#define FRAME_CHECK 0
#endif

struct BITMAP;

namespace framecheck {

// Whether this build checks its frames.
constexpr bool enabled = FRAME_CHECK != 0;

// A difference between a cached drawing and its plain one.
struct Difference {
    std::string state; // the state the frame was drawn in
    std::string what;  // "frame", or the kept drawing's owner
    uint64_t frame;    // frames checked so far, this one included
    int x, y;
    int cached, plain; // the two colours there
};
// The one-line report of a difference.
std::string describe(const Difference& d);

// Names the state the next frames are drawn in (the game's screen state).
void setState(const std::string& state);
// Draws the frame with compose, which draws on the Scene's back buffer and
// shows nothing; with the check, draws it a second time the plain way and
// compares the two (see above).
void checkedFrame(const std::function<void()>& compose);
// With the check: target after a kept drawing was put on it, against
// `before` (target as it was before) with the plain painting on it.
void compareKept(const char* what, const BITMAP* target, BITMAP* before, const std::function<void(BITMAP*)>& paint);

// With the check: the frame on the screen (the copy kept of it) against
// the back buffer just shown.
void compareShown(const BITMAP* shown, const BITMAP* backBuffer);

// What a difference does: by default its report on standard error, then
// abort. Tests and the fuzz target put their own in place; a handler that
// returns lets the program go on. Null restores the default.
void setHandler(std::function<void(const Difference&)> handler);
// Frames checked since the start.
uint64_t framesChecked();
// True while the check draws a frame again, the plain way.
bool redrawing();

} // namespace framecheck
