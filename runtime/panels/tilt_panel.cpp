/*
 * Runs the tilt counter as one shared panel that, while it exists, is also the TiltDisplay, so the
 * tilt tiles drive it through tiltStarted, tiltMovesLeft and tiltEnded. open looks up the picture
 * and font by name in the Scene's datafile and places the picture one height above the top edge.
 * update then brings it down one pixel a tick to y 0. After hide it waits HIDE_TICKS ticks and
 * then moves the picture up until it is hidden. report gives the area the picture and the two
 * numbers can cover, and draw paints them.
 */
#include "runtime/panels/tilt_panel.h"

#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* PICTURE_NAME = "TILT_PANEL";
constexpr const char* FONT_NAME = "TILT_PANEL_FONT";
// The picture's right edge on screen: it is drawn at x = RIGHT_EDGE - width, so a 100-pixel-wide
// picture starts at x 530.
constexpr int RIGHT_EDGE = 630;
constexpr int TENS_X = 560;
constexpr int UNITS_X = 597;
constexpr int DIGITS_Y = 1;
// Ticks the numbers stay after hide before the picture starts to move up.
constexpr int HIDE_TICKS = 300;
constexpr int HIGHLIGHT_FLAG = 8;

} // namespace

TiltPanel* TiltPanel::instance_ = nullptr;

TiltPanel* TiltPanel::instance() { return instance_; }

TiltPanel* TiltPanel::create()
{
    if (!instance_) {
        instance_ = new TiltPanel();
        // The panel is registered as the display only when it is made, so a second create changes
        // nothing.
        TiltDisplay::setInstance(instance_);
    }
    return instance_;
}

void TiltPanel::destroy()
{
    // The display is cleared only while it still points at this panel, so a display set elsewhere
    // in the meantime stays.
    if (instance_ && TiltDisplay::instance() == instance_)
        TiltDisplay::setInstance(nullptr);
    delete instance_;
    instance_ = nullptr;
}

void TiltPanel::refreshIndexes()
{
    Scene* scene = Scene::instance();
    if (!scene) {
        pictureIndex = fontIndex = -1;
        return;
    }
    // Skipped while the datafile generation is the one the indexes were taken under; open clears
    // resolved_ to force a new lookup.
    if (resolved_ && scene->datafileGeneration() == generation_)
        return;
    pictureIndex = scene->datafileIndexByName(PICTURE_NAME, DAT_BITMAP);
    fontIndex = scene->datafileIndexByName(FONT_NAME, DAT_FONT);
    generation_ = scene->datafileGeneration();
    resolved_ = true;
}

bool TiltPanel::open()
{
    visible = true;
    ticks = 0;
    phase = IDLE;
    resolved_ = false;
    refreshIndexes();
    // Without both objects the phase stays IDLE: the panel is visible, but update moves nothing
    // and draw shows no numbers. Both indexes found means refreshIndexes saw a Scene, so
    // Scene::instance() is not null below.
    if (pictureIndex != -1 && fontIndex != -1) {
        BITMAP* pic = Scene::instance()->bitmapAt(pictureIndex);
        if (pic) {
            phase = SLIDING_IN;
            width = pic->w;
            height = pic->h;
            y = -height;
        }
    }
    return true;
}

bool TiltPanel::hide()
{
    setPhase(LEAVING);
    ticks = HIDE_TICKS;
    return true;
}

void TiltPanel::setCount(int32_t n)
{
    count = n;
    if (n == 0)
        hide();
}

void TiltPanel::tiltStarted(int32_t movesLeft)
{
    setCount(movesLeft);
    // open runs after setCount, so its phase and ticks replace the ones that a count of 0 set
    // through hide.
    open();
}

void TiltPanel::reset()
{
    phase = SLIDING_IN;
    visible = false;
    ticks = 0;
    count = 0;
    y = 0;
}

void TiltPanel::update()
{
    if (!visible)
        return;
    if (phase == SLIDING_IN) {
        y += 1;
        if (y >= 0) {
            y = 0;
            setPhase(SHOWN);
        }
    }
    // LEAVING counts the ticks down first. From the tick they reach 0, y rises one pixel each
    // tick. From y 0 with height 40, the picture is gone 339 ticks after hide.
    if (phase == LEAVING) {
        ticks -= 1;
        if (ticks > 0)
            return;
        ticks = 0;
        y -= 1;
        if (y <= -height) {
            // It is left in SLIDING_IN and invisible, ready for the next open.
            setPhase(SLIDING_IN);
            visible = false;
        }
    }
}

void TiltPanel::report(FrameChanges& changes)
{
    refreshIndexes();
    Scene* scene = Scene::instance();
    PixelRect box;
    // Without the picture, box keeps PixelRect's default value.
    if (BITMAP* pic = scene ? scene->bitmapAt(pictureIndex) : nullptr)
        box = {RIGHT_EDGE - width, y, pic->w, pic->h};
    if (FONT* f = scene ? scene->fontAt(fontIndex) : nullptr) {
        // The digits as draw centres them on TENS_X and UNITS_X.
        int widest = 0;
        char text[16];
        // Each digit is measured with 8 pixels to spare. With widest 20, the box runs from x 540
        // to 617 and is one text height plus 2 tall from DIGITS_Y.
        for (int v : {count / 10, count % 10}) {
            std::snprintf(text, sizeof text, "%d", v);
            widest = std::max(widest, text_length(f, text) + 8);
        }
        box = united(box, PixelRect{TENS_X - widest, DIGITS_Y, UNITS_X - TENS_X + 2 * widest, text_height(f) + 2});
    }
    changes.redraw(this, 0, box);
}

void TiltPanel::draw(BITMAP* target)
{
    if (!visible || !target)
        return;
    refreshIndexes();
    Scene* scene = Scene::instance();
    if (!scene)
        return;

    if (pictureIndex != -1) {
        if (BITMAP* pic = scene->bitmapAt(pictureIndex))
            draw_sprite(target, pic, RIGHT_EDGE - width, y);
    }

    // The numbers show once the picture is fully down and through the wait after hide, but not
    // while the picture slides.
    const bool digitsShown = phase == SHOWN || (phase == LEAVING && ticks > 0);
    if (fontIndex != -1 && digitsShown) {
        FONT* f = scene->fontAt(fontIndex);
        if (!f)
            return;
        FlagManager* flags = FlagManager::instance();
        // With HIGHLIGHT_FLAG set the numbers are red, otherwise yellow-green.
        const bool highlight = flags && flags->flag(HIGHLIGHT_FLAG);
        const int colour = scene->colour(highlight ? Colour::RED : Colour::YELLOW_GREEN);
        char text[16];
        std::snprintf(text, sizeof text, "%d", count / 10);
        // A background of -1 draws the text without a background box. A count of 37 puts 3 at x
        // 560 and 7 at x 597. Counts of 100 or more put every digit but the last at TENS_X.
        textout_centre_ex(target, f, text, TENS_X, DIGITS_Y, colour, -1);
        std::snprintf(text, sizeof text, "%d", count % 10);
        textout_centre_ex(target, f, text, UNITS_X, DIGITS_Y, colour, -1);
    }
}
