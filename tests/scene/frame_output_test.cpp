// FrameOutput and SceneryPainter on their own, apart from the Scene that
// holds them: the owed clear, the kept frame, the screen's palette, and the
// rain with the clear the scenery's drawing pays.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <string>

#include "runtime/scene/draw_list.h"
#include "runtime/scene/frame_output.h"
#include "runtime/scene/rain.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/scene_look.h"
#include "runtime/scene/scenery_painter.h"

namespace {

constexpr int W = 64, H = 48;

// A frame of reports with one drawing, shown: the next may keep it.
void showReportedFrame(FrameOutput& out)
{
    out.clearBackBuffer();
    FrameChanges& changes = out.beginReportedFrame();
    // One 16x16 drawing at version 1. The kept case below reports the very same drawing, so its
    // settled changes come to nothing.
    changes.report(&out, 0, PixelRect{0, 0, 16, 16}, {1, 0, 0, 0});
    changes.settle();
    // Colour 7 at (3, 3) is what the kept case reads back to show that the frame before is still
    // on the back buffer.
    putpixel(out.backBuffer(), 3, 3, 7);
    out.show();
}

TEST(FrameOutputTest, TheOwedClearIsPaidByWhoeverTakesTheBackBufferFirst)
{
    ASSERT_EQ(Scene::instance(), nullptr);
    struct Case {
        const char* taker;
        std::function<void(FrameOutput&, bool& owed)> take;
        bool handedOver; // owed says a clear was owed
        int pixel;       // at (3, 3) after taking
        bool stillOwed;
    };
    // Each case starts with pixel 9 at (3, 3) and a clear owed. backBuffer pays the clear unasked,
    // leaving 0. takeBackBuffer hands it to the caller, so 9 stays and nothing is owed.
    // backBufferAsItIs only tells of it and leaves it owed. fillBackBuffer(5) pays it with colour
    // 5. setClearOwed(false) drops it unpaid.
    const Case cases[] = {
        {"backBuffer", [](FrameOutput& o, bool&) { o.backBuffer(); }, false, 0, false},
        {"takeBackBuffer", [](FrameOutput& o, bool& owed) { o.takeBackBuffer(owed); }, true, 9, false},
        {"backBufferAsItIs", [](FrameOutput& o, bool& owed) { o.backBufferAsItIs(owed); }, true, 9, true},
        {"fillBackBuffer", [](FrameOutput& o, bool&) { o.fillBackBuffer(5); }, false, 5, false},
        {"setClearOwed(false)", [](FrameOutput& o, bool&) { o.setClearOwed(false); }, false, 9, false},
    };
    for (const Case& c : cases) {
        // Built with no screen output, since nothing in this test is shown.
        FrameOutput out(nullptr, W, H);
        ASSERT_EQ(out.width(), W);
        ASSERT_EQ(out.height(), H);
        putpixel(out.backBuffer(), 3, 3, 9);
        out.clearBackBuffer();
        bool owed = false;
        c.take(out, owed);
        EXPECT_EQ(owed, c.handedOver) << c.taker;
        bool after = false;
        // Read with backBufferAsItIs so that the check itself pays no clear and sees the state the
        // take left.
        BITMAP* back = out.backBufferAsItIs(after);
        EXPECT_EQ(getpixel(back, 3, 3), c.pixel) << c.taker;
        EXPECT_EQ(after, c.stillOwed) << c.taker;
    }
}

TEST(FrameOutputTest, AShownReportedFrameIsKeptUntilSomethingDrawsOnTheBackBuffer)
{
    struct Case {
        const char* between;
        std::function<void(FrameOutput&)> act; // after the next tick's clear
        bool kept;
    };
    // Between two clears, anything that takes, fills or shows the back buffer ends the keeping.
    // Only the case of nothing keeps the shown frame.
    const Case cases[] = {
        {"nothing", [](FrameOutput&) {}, true},
        {"the back buffer taken", [](FrameOutput& o) { o.backBuffer(); }, false},
        {"the back buffer taken with its clear",
         [](FrameOutput& o) {
             bool owed;
             o.takeBackBuffer(owed);
         },
         false},
        {"a fill", [](FrameOutput& o) { o.fillBackBuffer(2); }, false},
        {"a plain frame shown", [](FrameOutput& o) { o.show(); }, false},
    };
    for (const Case& c : cases) {
        auto* screen = new RecordingScreenOutput();
        FrameOutput out(screen, W, H);
        showReportedFrame(out);
        ASSERT_TRUE(out.keptShown()) << c.between;
        // A tick's clear comes before the act and again after it, so each case is checked at the
        // point where the next frame would begin.
        out.clearBackBuffer();
        c.act(out);
        out.clearBackBuffer();
        EXPECT_EQ(out.backBufferKept(), c.kept) << c.between;
        FrameChanges& changes = out.beginReportedFrame();
        EXPECT_EQ(changes.whole(), !c.kept) << c.between;
        EXPECT_TRUE(out.reported());
        if (c.kept) {
            bool owed = true;
            EXPECT_EQ(getpixel(out.backBufferAsItIs(owed), 3, 3), 7) << "the frame before is still there";
            EXPECT_FALSE(owed) << "the owed clear is dropped";
            changes.report(&out, 0, PixelRect{0, 0, 16, 16}, {1, 0, 0, 0});
            changes.settle();
            EXPECT_TRUE(changes.nothing()) << "the same drawing changes nothing";
            EXPECT_NE(out.changesOn(out.backBuffer()), nullptr);
        }
        // A null target has no changes, whether or not the frame is reported.
        EXPECT_EQ(out.changesOn(nullptr), nullptr);
        out.show();
        EXPECT_FALSE(out.reported());
        // showReportedFrame shows once and this line shows once, making 2. The case that shows a
        // plain frame adds a third.
        EXPECT_EQ(screen->shows, c.between == std::string("a plain frame shown") ? 3 : 2) << c.between;
    }
}

TEST(FrameOutputTest, WithTheCachesOffEveryFrameIsWholeAndShownWhole)
{
    FrameOutput out(nullptr, W, H);
    showReportedFrame(out);
    // Switching the caches off after a reported frame was shown means the very next clear no
    // longer counts the back buffer as kept.
    out.setFrameCaches(false);
    EXPECT_FALSE(out.frameCaches());
    out.clearBackBuffer();
    EXPECT_FALSE(out.backBufferKept());
    EXPECT_TRUE(out.beginReportedFrame().whole());
    out.show();
    EXPECT_FALSE(out.keptShown());
    // Turning the caches back on does not bring the keeping back, because the frame just shown was
    // drawn whole the plain way.
    out.setFrameCaches(true);
    out.clearBackBuffer();
    EXPECT_FALSE(out.backBufferKept()) << "the plain frame is on the back buffer";
    // The frame check draws a frame the plain way, then gives back whether
    // the back buffer holds the frame shown last: the record of the cached
    // frames is still the one of that frame.
    out.restoreKeptShown(true);
    EXPECT_TRUE(out.backBufferKept()) << "a plain frame leaves the record of the cached ones alone";
}

TEST(FrameOutputTest, ThePaletteInUseOrBlackReachesTheScreen)
{
    auto* screen = new RecordingScreenOutput();
    FrameOutput out(screen, W, H);
    PALETTE pal;
    for (int i = 0; i < PAL_SIZE; ++i)
        pal[i] = RGB{static_cast<unsigned char>(i % 64), 10, 20, 0};
    out.applyPalette(pal);
    EXPECT_EQ(screen->screenPalette[5].r, 5);
    out.fadeOut(4);
    out.fadeIn(nullptr, 8);
    EXPECT_EQ(screen->screenPalette[5].r, 0) << "no palette: black";
    const std::vector<std::string> calls{"setPalette", "setPalette", "fadeOut 4", "fadeIn 8"};
    EXPECT_EQ(screen->calls, calls);
    EXPECT_EQ(out.screenOutput(), screen);
}

TEST(SceneryPainterTest, TheRainIsMadeOnATickWhileOnAndTheDrawingPaysTheClearForIt)
{
    DrawList list;
    SceneLook look;
    FrameOutput out(nullptr, SCREEN_WIDTH, SCREEN_HEIGHT);
    SceneryPainter painter(list, look, out);

    // Nothing to draw: the clear stays owed for whatever draws next.
    out.clearBackBuffer();
    painter.draw(ALL_LAYERS, false);
    bool owed = false;
    out.backBufferAsItIs(owed);
    EXPECT_TRUE(owed);

    // drawnRevision rises each time what the painter would draw changes: when rain is switched on,
    // when the rain is made, and when it is cleared.
    uint64_t drawn = painter.drawnRevision();
    painter.setRainOn(true);
    EXPECT_GT(painter.drawnRevision(), drawn);
    EXPECT_EQ(painter.rain(), nullptr) << "made on the first tick";
    drawn = painter.drawnRevision();
    painter.updateRain();
    ASSERT_NE(painter.rain(), nullptr);
    EXPECT_EQ(painter.rain()->count, RAIN_DROP_COUNT);
    EXPECT_GT(painter.drawnRevision(), drawn);

    // Without a Scene the streaks take colour 0. drawOn draws them over
    // what the target holds; draw, owed a clear, pays it before them.
    const auto count = [](BITMAP* bmp, int colour) {
        int n = 0;
        for (int y = 0; y < bmp->h; ++y)
            for (int x = 0; x < bmp->w; ++x)
                n += getpixel(bmp, x, y) == colour;
        return n;
    };
    BITMAP* other = create_bitmap_ex(8, SCREEN_WIDTH, SCREEN_HEIGHT);
    ASSERT_NE(other, nullptr);
    // Colour 3 marks what was there before, so any pixel of it left after drawing shows that no
    // clear was made.
    clear_to_color(other, 3);
    painter.drawOn(other, ALL_LAYERS, false);
    EXPECT_GT(count(other, 0), 0) << "the streaks";
    EXPECT_GT(count(other, 3), 0) << "no clear";
    destroy_bitmap(other);
    BITMAP* back = out.backBufferAsItIs(owed);
    // Filled while the clear is still owed, since backBufferAsItIs does not pay it. draw must then
    // pay the clear before putting the streaks.
    clear_to_color(back, 3);
    painter.draw(ALL_LAYERS, false);
    // Asked again without paying anything, to see that draw settled the owed clear.
    out.backBufferAsItIs(owed);
    EXPECT_FALSE(owed);
    EXPECT_EQ(count(back, 3), 0) << "the clear went under the streaks";

    drawn = painter.drawnRevision();
    painter.clearRain();
    EXPECT_EQ(painter.rain(), nullptr);
    EXPECT_TRUE(painter.rainOn()) << "the rain stays on, made again on the next tick";
    EXPECT_GT(painter.drawnRevision(), drawn);
    // With the rain off, a tick does not make it.
    painter.setRainOn(false);
    painter.updateRain();
    EXPECT_EQ(painter.rain(), nullptr);
}

} // namespace
