#include "runtime/panels/pause_panel.h"

#include <algorithm>

#include "runtime/core/input.h"
#include "runtime/scene/scene.h"

#include <cstdlib>

namespace {

const PausePanel::Item kItems[PausePanel::ITEM_COUNT] = {
    {"CONTINUE", 186, 185},
    {"RESTART LEVEL", 216, 215},
    {"CHANGE LEVEL", 246, 245},
    {"QUIT GAME", 276, 275},
};

// The ink of the items not chosen: a mid grey, the palette's entry nearest
// to it (as the colour table finds its entries). None of the reference
// colours lies between grey, too dark on the panel (3.5:1), and light grey,
// too close to the chosen item's white (2.0:1); this one reads at about
// 4.7:1 on the panel and lies 2.8:1 below the white.
const int kQuietGrey[3] = {38, 38, 38};

int nearestEntry(const RGB* palette, const int (&rgb)[3])
{
    if (!palette)
        return 0;
    int best = 0, bestSum = 1 << 30;
    for (int j = 0; j < PAL_SIZE; ++j) {
        const int sum = std::abs(int(palette[j].r) - rgb[0]) + std::abs(int(palette[j].g) - rgb[1]) +
                        std::abs(int(palette[j].b) - rgb[2]);
        if (sum < bestSum) {
            bestSum = sum;
            best = j;
        }
    }
    return best;
}

} // namespace

PausePanel* PausePanel::instance_ = nullptr;

PausePanel* PausePanel::instance() { return instance_; }

PausePanel* PausePanel::create()
{
    if (!instance_)
        instance_ = new PausePanel();
    return instance_;
}

void PausePanel::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

const PausePanel::Item* PausePanel::items() { return kItems; }

void PausePanel::refreshIndex()
{
    Scene* scene = Scene::instance();
    generation_ = scene ? scene->datafileGeneration() : 0;
    backIndex = scene ? scene->datafileIndexByName("GAME_PAUSED_BACK", DAT_BITMAP) : -1;
}

bool PausePanel::open()
{
    startOver(true, RESTING);
    selectedItem = CONTINUE;
    refreshIndex();
    return true;
}

void PausePanel::reset()
{
    startOver(false, RESTING);
    selectedItem = CONTINUE;
}

void PausePanel::update()
{
    if (!visible)
        return;
    if (phase == RESTING)
        setPhase(CHOOSING);
    if (phase == CHOOSING) {
        if (Input::pressedNow(KEY_UP)) {
            selectedItem = selectedItem <= 1 ? ITEM_COUNT : selectedItem - 1;
        } else if (Input::pressedNow(KEY_DOWN)) {
            selectedItem = selectedItem >= ITEM_COUNT ? 1 : selectedItem + 1;
        } else if (Input::pressedNow(KEY_ENTER)) {
            setPhase(CHOSEN);
            resultValue = selectedItem;
        } else if (Input::pressedNow(KEY_ESC)) {
            setPhase(CHOSEN);
            resultValue = CONTINUE;
        }
    }
    if (phase == CHOSEN) {
        setPhase(RESTING);
        visible = false;
    }
}

void PausePanel::report(FrameChanges& changes)
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    if (scene->datafileGeneration() != generation_)
        refreshIndex();
    PixelRect box;
    if (BITMAP* back = scene->bitmapAt(backIndex))
        box = {204, 125, back->w, back->h};
    FONT* f = scene->textFont();
    for (const Item& item : kItems) {
        const int w = text_length(f, item.text) + 4;
        const int top = std::min(item.shadowY, item.textY);
        const int bottom = std::max(item.shadowY, item.textY) + text_height(f);
        box = united(box, PixelRect{320 - w / 2 - 2, top, w + 4, bottom - top + 1});
    }
    changes.redraw(this, 0, box);
}

void PausePanel::draw(BITMAP* target)
{
    Scene* scene = Scene::instance();
    if (!visible || !target || !scene)
        return;
    if (scene->datafileGeneration() != generation_)
        refreshIndex();
    if (BITMAP* back = scene->bitmapAt(backIndex))
        draw_sprite(target, back, 204, 125);

    FONT* f = scene->textFont();
    // The items in a mid grey over a black shadow, legible on the dark
    // backdrop; the selected one in white, more than twice as bright and the
    // only item with a light ink, so that it alone stands out (a coloured ink
    // for the others, orange once, reads as the highlight).
    const int quiet = nearestEntry(scene->palette(), kQuietGrey);
    for (const Item& item : kItems) {
        textout_centre_ex(target, f, item.text, 321, item.shadowY, scene->colour(Colour::BLACK), -1);
        textout_centre_ex(target, f, item.text, 320, item.textY, quiet, -1);
    }
    if (selectedItem >= 1 && selectedItem <= ITEM_COUNT) {
        const Item& item = kItems[selectedItem - 1];
        textout_centre_ex(target, f, item.text, 321, item.shadowY, scene->colour(Colour::NEAR_BLACK), -1);
        textout_centre_ex(target, f, item.text, 320, item.textY, scene->colour(Colour::WHITE), -1);
    }
}
