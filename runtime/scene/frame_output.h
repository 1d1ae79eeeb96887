#pragma once

#include <allegro.h>

#include <cstdint>
#include <memory>

#include "runtime/scene/frame_changes.h"
#include "runtime/scene/screen_output.h"

// The frame on its way to the window (frame_path.h tells the whole path):
// the back buffer, kept from frame to frame, with the clear the loop owes
// it; the record of what a frame begun with beginReportedFrame changes,
// and whether the back buffer still holds the frame shown last; the
// ScreenOutput that shows it, with the screen's palette and fades, and the
// screenshot. Whether the frame caches are on is held here too: it picks
// the record a frame is told in and how it is shown, and the drawers ask
// it (Scene::frameCaches). The Scene holds one and forwards to it.
class FrameOutput {
public:
    // A w by h back buffer, cleared; the screen is output (taken over), or
    // a RecordingScreenOutput, given a black palette.
    FrameOutput(ScreenOutput* output, int w, int h);
    ~FrameOutput();
    FrameOutput(const FrameOutput&) = delete;
    FrameOutput& operator=(const FrameOutput&) = delete;

    // The back buffer's size, that of every frame.
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The loop's clear, at the start of every tick. It is owed, not done:
    // whoever takes the back buffer next finds it cleared, and a frame that
    // begins with the still scenery gets it as one copy in place of the clear
    // and the put (the same pixels).
    void clearBackBuffer();
    // The back buffer, with any clear still owed done first. Every drawing on
    // it goes through here (or through the scenery's drawing, fillBackBuffer
    // and show).
    BITMAP* backBuffer();
    // The whole back buffer in one colour, in place of a clear still owed.
    void fillBackBuffer(int colour);
    // The back buffer together with its owed clear: clearOwed tells whether
    // one is owed, and then the caller does it before anything else draws
    // there, or covers every pixel as the clear and its drawing would leave
    // them (a kept picture copied whole, see KeptLayer::draw).
    BITMAP* takeBackBuffer(bool& clearOwed);
    // The back buffer as it stands, and whether a clear is owed, changing
    // neither (the frame check, and the scenery's drawing, which pays the
    // clear itself: see setClearOwed).
    BITMAP* backBufferAsItIs(bool& clearOwed) const
    {
        clearOwed = clearOwed_;
        return back_;
    }
    // For the scenery's drawing (SceneryPainter::draw), which does the owed
    // clear or stands in for it with the still scenery, or owes the back
    // buffer one when it draws a whole frame: whether a clear is owed after
    // it. Changes nothing else.
    void setClearOwed(bool owed) { clearOwed_ = owed; }

    // Begins a frame whose drawers each say what they change (frame_path.h)
    // in the record returned, before anything is drawn. When the last frame
    // was begun so too, was shown, and nothing has drawn on the back buffer
    // since, the back buffer keeps that frame (the clear owed is dropped)
    // and the record starts empty; otherwise the whole frame changes.
    FrameChanges& beginReportedFrame();
    // Whether this frame was begun with beginReportedFrame (and not shown
    // or cleared since).
    bool reported() const { return reported_; }
    // This frame's record: whole unless the frame was begun as above.
    FrameChanges& frameChanges() { return cacheOn_ ? changes_ : plainChanges_; }
    // For a drawer about to draw on target: the places this frame changes,
    // when target is the back buffer of a frame begun with
    // beginReportedFrame, settled and not changed whole; null when it is to
    // draw all of itself.
    const FrameChanges* changesOn(const BITMAP* target)
    {
        const FrameChanges& c = frameChanges();
        return reported_ && target && target == back_ && c.settled() && !c.whole() ? &c : nullptr;
    }
    // Whether a frame begun now would keep the back buffer.
    bool backBufferKept() const;
    // For tests that draw one frame twice from the same back buffer (the
    // plain way, then as always): whether the back buffer holds the frame
    // shown last, taken before the first drawing and given back before the
    // second.
    bool keptShown() const { return keptShown_; }
    void restoreKeptShown(bool shown) { keptShown_ = shown; }
    // Makes the window show the back buffer: in a frame begun with
    // beginReportedFrame, the changed places only (see
    // AllegroScreenOutput::showChanged), otherwise all of it (show).
    void show();

    // The frame caches on or off (see Scene::setFrameCaches). On at start;
    // while off, every frame is told in a record of its own, always whole,
    // and shown whole.
    void setFrameCaches(bool on) { cacheOn_ = on; }
    bool frameCaches() const { return cacheOn_; }

    // ---- the screen's palette and the screenshot; pal is the palette in
    //      use (null: black)
    // The back buffer with pal to "cfg/screenshot.bmp".
    void saveScreenshot(const RGB* pal);
    void fadeIn(const RGB* pal, int speed);
    void fadeOut(int speed);
    // Makes pal the screen's palette at once.
    void applyPalette(const RGB* pal);
    ScreenOutput* screenOutput() const { return output_.get(); }

private:
    void payOwedClear();

    int32_t width_, height_;
    BITMAP* back_ = nullptr;
    bool clearOwed_ = false;
    FrameChanges changes_, plainChanges_;
    // The frame was begun with beginReportedFrame; the last frame shown was
    // one, and the back buffer still holds it.
    bool reported_ = false;
    bool keptShown_ = false;
    std::unique_ptr<ScreenOutput> output_;
    bool cacheOn_ = true;
};
