/*
 * Runs the save-slot chooser as a panel with one lazily made instance. open lays out four tile
 * mosaics and starts them assembling, and update steps them each tick. update reads keys only once
 * box 0 has assembled, and it moves the phase from ASSEMBLING through CHOOSING to DISPERSING,
 * after which the panel hides itself. The slot texts are held in percents, damaged and takeTarget,
 * which are written only through setSlot and askAbout, so textsRevision_ advances only when one of
 * them changes. draw paints boxes and pictures each frame but reuses the kept texts while that
 * revision stands.
 */
#include "runtime/panels/save_slot_panel.h"

#include "runtime/core/input.h"
#include "runtime/panels/panel_drawing.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"

#include <cstdio>

namespace {

// Boxes stand 130 pixels apart from x 85, so slot 4's box (k 3) starts at 475. Each slot picture
// sits 3 pixels inside its box.
int boxX(int k) { return 85 + 130 * k; }
int pictureX(int k) { return 88 + 130 * k; }

} // namespace

SaveSlotPanel* SaveSlotPanel::instance_ = nullptr;

SaveSlotPanel* SaveSlotPanel::instance() { return instance_; }

SaveSlotPanel* SaveSlotPanel::create()
{
    if (!instance_)
        instance_ = new SaveSlotPanel();
    return instance_;
}

void SaveSlotPanel::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

SaveSlotPanel::SaveSlotPanel()
{
    for (auto& box : boxes)
        box.reset(new TileMosaic());
}

SaveSlotPanel::~SaveSlotPanel() = default;

// Records the datafile generation so that draw repeats this lookup once the datafile changes. Slot
// k+1 gets "GAME_SAVE_<k+1>B" for its highlighted picture and "GAME_SAVE_<k+1>A" for the other,
// and both stay -1 without a scene.
void SaveSlotPanel::lookUpPictures()
{
    Scene* scene = Scene::instance();
    generation_ = scene ? scene->datafileGeneration() : 0;
    for (int k = 0; k < SLOT_COUNT; ++k) {
        char selectedName[32], otherName[32];
        std::snprintf(selectedName, sizeof selectedName, "GAME_SAVE_%dB", k + 1);
        std::snprintf(otherName, sizeof otherName, "GAME_SAVE_%dA", k + 1);
        selectedPictures[k] = scene ? scene->datafileIndexByName(selectedName, DAT_BITMAP) : -1;
        pictures[k] = scene ? scene->datafileIndexByName(otherName, DAT_BITMAP) : -1;
    }
}

// FlagManager numbers slots from 1 and the arrays from 0. Without a flag manager each slot gets
// percent -1, which drawTexts shows as NEW.
void SaveSlotPanel::readPercents()
{
    FlagManager* flags = FlagManager::instance();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        int32_t percent = -1;
        const bool isDamaged = flags && flags->slotState(k + 1, percent) == SlotState::DAMAGED;
        setSlot(k, percent, isDamaged);
    }
}

void SaveSlotPanel::setSlot(int k, int32_t percent, bool isDamaged)
{
    // Advancing the revision only on a real change keeps the kept texts in use while a periodic
    // reading finds nothing new.
    if (percents[k] == percent && damaged[k] == isDamaged)
        return;
    percents.ref()[k] = percent;
    damaged.ref()[k] = isDamaged;
    textsRevision_.advance();
}

void SaveSlotPanel::askAbout(int32_t slot)
{
    if (slot == takeTarget)
        return;
    takeTarget = slot;
    textsRevision_.advance();
}

void SaveSlotPanel::startChoice(bool shown)
{
    // The question is cleared through askAbout rather than directly, so the texts are redrawn when
    // one was showing.
    startOver(shown, ASSEMBLING);
    selectedSlot = 1;
    deleteTarget = 0;
    deletePresses = 0;
    askAbout(0);
}

bool SaveSlotPanel::open()
{
    startChoice(true);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        TileMosaic& box = *boxes[k];
        // A fresh mosaic has 10-pixel tiles, so an 80 by 80 box is 8 by 8, or 64 tiles. At 2 tiles
        // per tick it reaches COMPLETE on the 33rd update, when its counter first exceeds 64.
        box.setRect(boxX(k), 200, 80, 80);
        box.setAssembleSpeed(2);
        box.setDisperseSpeed(3);
        box.start();
    }
    // The percentages are read before the first draw, so the boxes open with current slot texts.
    readPercents();
    lookUpPictures();
    return true;
}

void SaveSlotPanel::reset()
{
    startChoice(false);
    for (auto& box : boxes)
        box->reset();
}

bool SaveSlotPanel::close()
{
    visible = false;
    for (auto& box : boxes)
        box->hide();
    return true;
}

void SaveSlotPanel::update()
{
    if (!visible)
        return;
    for (int k = 0; k < SLOT_COUNT; ++k) {
        boxes[k]->update();
        // Only the selected box wobbles, and turning wobble back on restores its speed limit of 4.
        boxes[k]->setWobble(k + 1 == selectedSlot);
    }
    // All four boxes have equal sizes and speeds, so box 0 reaching COMPLETE or HIDDEN stands for
    // all of them.
    if (phase == ASSEMBLING && boxes[0]->state() == TileMosaic::COMPLETE)
        setPhase(CHOOSING);
    if (phase == CHOOSING) {
        FlagManager* flags = FlagManager::instance();
        if (Input::pressedNow(KEY_LEFT)) {
            if (selectedSlot > 1)
                --selectedSlot;
            deleteTarget = 0;
            deletePresses = 0;
            askAbout(0);
        } else if (Input::pressedNow(KEY_RIGHT)) {
            if (selectedSlot < SLOT_COUNT)
                ++selectedSlot;
            deleteTarget = 0;
            deletePresses = 0;
            askAbout(0);
        } else if (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE)) {
            take();
        } else if (Input::pressedNow(KEY_DEL)) {
            // Three presses on one slot delete it. The first sets deleteTarget with a count of 0,
            // the second counts 1, and the third counts 2, deletes the slot and starts the count
            // again. A press on another slot starts over there.
            if (deleteTarget == selectedSlot) {
                if (++deletePresses >= 2) {
                    if (flags)
                        flags->deleteSlot(selectedSlot);
                    deletePresses = 0;
                }
            } else {
                deletePresses = 0;
            }
            deleteTarget = selectedSlot;
            askAbout(0);
            // Setting ticks to the limit makes the increment below exceed it in this same update,
            // so a deleted slot is read afresh at once.
            ticks = PERCENT_REFRESH_TICKS;
        }
    }
    // Once box 0 has dispersed, the panel turns invisible and goes back to ASSEMBLING for the next
    // open.
    if (phase == DISPERSING && boxes[0]->state() == TileMosaic::HIDDEN) {
        setPhase(ASSEMBLING);
        visible = false;
        for (auto& box : boxes)
            box->hide();
    }
    // Apart from DEL, the slots are read every 501 updates, so changes made elsewhere reach the
    // texts.
    if (++ticks > PERCENT_REFRESH_TICKS) {
        ticks = 0;
        readPercents();
    }
}

void SaveSlotPanel::take()
{
    FlagManager* flags = FlagManager::instance();
    int percent = -1;
    // The slot read afresh: what lies there now counts.
    const SlotState state = flags ? flags->slotState(selectedSlot, percent) : SlotState::NEW;
    const int k = selectedSlot - 1;
    setSlot(k, percent, state == SlotState::DAMAGED);
    // Because the state is read here rather than taken from damaged[k], a slot damaged since the
    // last reading is asked about too.
    if (state == SlotState::DAMAGED && takeTarget != selectedSlot) {
        // Asked first; ENTER or SPACE again takes it.
        askAbout(selectedSlot);
        deleteTarget = 0;
        deletePresses = 0;
        return;
    }
    askAbout(0);
    setPhase(DISPERSING);
    // The result is the 1-based slot number.
    resultValue = selectedSlot;
    if (flags) {
        flags->selectSlot(selectedSlot);
        // A new game in this slot (a damaged one kept beside it first). A
        // failed write is kept by the flag manager; the save-slot screen
        // tells the player.
        if (state == SlotState::SAVED)
            flags->loadProgress();
        else if (state == SlotState::NEW || flags->setDamagedSlotAside(selectedSlot))
            flags->writeProgress();
    }
    for (auto& box : boxes)
        box->disperse();
}

void SaveSlotPanel::draw(BITMAP* target)
{
    Scene* scene = Scene::instance();
    if (!visible || !target || !scene)
        return;
    if (scene->datafileGeneration() != generation_)
        lookUpPictures();
    for (int k = 0; k < SLOT_COUNT; ++k) {
        boxes[k]->draw(target);
        // Pictures are left out while dispersing so that they vanish as the tiles scatter. A slot
        // missing either of its two pictures shows none.
        if (phase != DISPERSING) {
            BITMAP* selected = scene->bitmapAt(selectedPictures[k]);
            BITMAP* other = scene->bitmapAt(pictures[k]);
            if (selected && other)
                drawPicture(target, k + 1 == selectedSlot ? selected : other, pictureX(k), 203);
        }
    }
    texts_.draw(target, {textsRevision_.value()}, [this](BITMAP* b) { drawTexts(b); });
}

void SaveSlotPanel::drawTexts(BITMAP* target) const
{
    Scene* scene = Scene::instance();
    FONT* f = scene->textFont();
    // Each text is drawn twice: first in colour 19, two pixels right and down, as a shadow, then
    // in its own colour on top.
    auto text = [&](const char* s, int x, int y, int c) {
        textout_centre_ex(target, f, s, x, y, scene->colour(c), -1);
    };
    text("Select Saved Game File...", 321, 151, 19);
    text("Select Saved Game File...", 319, 149, 0);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        // Main texts are centred at p+37, the middle of the slot's 80-pixel box; for example 125
        // for slot 1's box at 85.
        const int p = pictureX(k);
        if (damaged[k]) {
            text("DAMAGED", p + 39, 296, 19);
            text("DAMAGED", p + 37, 294, 6);
        } else if (percents[k] == -1) {
            text("NEW", p + 39, 296, 19);
            text("NEW", p + 37, 294, 12);
        } else {
            char percent[16];
            std::snprintf(percent, sizeof percent, "%d%%", percents[k]);
            text("Continue", p + 39, 296, 19);
            text("Continue", p + 37, 294, 0);
            text(percent, p + 39, 323, 19);
            text(percent, p + 37, 321, 0);
        }
    }
    // takeTarget is 0 when no question is pending, so the question is skipped.
    if (takeTarget >= 1 && takeTarget <= SLOT_COUNT) {
        // The question, under the boxes, drawn as the heading is.
        char first[48];
        std::snprintf(first, sizeof first, "Slot %d is damaged: ENTER again", static_cast<int>(takeTarget));
        const char* const lines[] = {first, "starts it anew, keeping the old file."};
        for (int i = 0; i < 2; ++i) {
            text(lines[i], 321, 371 + 24 * i, 19);
            text(lines[i], 319, 369 + 24 * i, 0);
        }
    }
}
