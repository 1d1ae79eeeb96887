/*
 * Keeps the 8-bit back buffer and the clear the loop owes it, and shows each frame through the
 * ScreenOutput. clearBackBuffer only marks the clear as owed: backBuffer pays it, takeBackBuffer
 * passes it to the caller, and fillBackBuffer stands in for it. beginReportedFrame drops the owed
 * clear when backBufferKept holds, and show then sends only the changed rectangles and sets
 * keptShown_; a later paid clear or fill resets it.
 */
#include "runtime/scene/frame_output.h"

namespace {

const char* const kScreenshotPath = "cfg/screenshot.bmp";

const RGB* orBlack(const RGB* pal) { return pal ? pal : black_palette; }

} // namespace

FrameOutput::FrameOutput(ScreenOutput* output, int w, int h)
    : width_(w), height_(h), output_(output ? output : new RecordingScreenOutput())
{
    output_->setPalette(black_palette);
    back_ = create_bitmap_ex(8, width_, height_);
    if (back_)
        clear_to_color(back_, 0);
}

FrameOutput::~FrameOutput()
{
    if (back_)
        destroy_bitmap(back_);
    back_ = nullptr;
}

// ---------------------------------------------------------------- back buffer

void FrameOutput::clearBackBuffer()
{
    // A clear is owed only when there is a buffer, and the frame stops counting as reported until
    // beginReportedFrame runs again.
    clearOwed_ = back_ != nullptr;
    reported_ = false;
}

void FrameOutput::payOwedClear()
{
    if (clearOwed_) {
        clear_to_color(back_, 0);
        keptShown_ = false;
    }
    clearOwed_ = false;
}

BITMAP* FrameOutput::backBuffer()
{
    payOwedClear();
    return back_;
}

BITMAP* FrameOutput::takeBackBuffer(bool& clearOwed)
{
    clearOwed = clearOwed_;
    // The caller now does or covers the clear, so the buffer no longer holds the frame shown last.
    if (clearOwed_)
        keptShown_ = false;
    clearOwed_ = false;
    return back_;
}

void FrameOutput::fillBackBuffer(int colour)
{
    clearOwed_ = false;
    keptShown_ = false;
    // A fill after this frame's reports overwrites what they described, so the whole frame is
    // marked changed.
    if (reported_)
        frameChanges().addWhole();
    if (back_)
        clear_to_color(back_, colour);
}

// ----------------------------------------------------------------- kept frame

bool FrameOutput::backBufferKept() const
{
    // A clear paid since the last show makes keptShown_ false here, so the next reported frame is
    // whole.
    return cacheOn_ && back_ && clearOwed_ && keptShown_ && changes_.remembers();
}

FrameChanges& FrameOutput::beginReportedFrame()
{
    FrameChanges& changes = frameChanges();
    changes.begin(width_, height_, backBufferKept());
    // Kept: the back buffer holds the last frame, which the clear would
    // have taken away.
    if (!changes.whole())
        clearOwed_ = false;
    reported_ = true;
    return changes;
}

void FrameOutput::show()
{
    BITMAP* back = backBuffer();
    if (!back)
        return;
    // Only a settled reported frame with caches on is shown by rectangles; when whole, null is
    // passed in their place.
    if (reported_ && cacheOn_ && changes_.settled()) {
        output_->showChanged(back, width_, height_, changes_.whole() ? nullptr : &changes_.rects());
        keptShown_ = true;
    } else {
        output_->show(back, width_, height_);
        keptShown_ = false;
        // A plain frame leaves the record of the cached ones alone.
        if (cacheOn_)
            changes_.forget();
    }
    reported_ = false;
}

// ------------------------------------------------- the screen's palette, file

void FrameOutput::saveScreenshot(const RGB* pal)
{
    if (BITMAP* back = backBuffer())
        save_bitmap(kScreenshotPath, back, orBlack(pal));
}

void FrameOutput::fadeIn(const RGB* pal, int speed) { output_->fadeIn(orBlack(pal), speed); }
void FrameOutput::fadeOut(int speed) { output_->fadeOut(speed); }
void FrameOutput::applyPalette(const RGB* pal) { output_->setPalette(orBlack(pal)); }
