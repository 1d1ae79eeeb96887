#include "runtime/panels/save_slot_panel.h"

#include "runtime/core/input.h"
#include "runtime/panels/panel_drawing.h"
#include "runtime/panels/tile_mosaic.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"

#include <cstdio>

namespace {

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

void SaveSlotPanel::readPercents()
{
    FlagManager* flags = FlagManager::instance();
    std::array<int32_t, SLOT_COUNT> read;
    for (int k = 0; k < SLOT_COUNT; ++k)
        read[k] = flags ? flags->slotPercent(k + 1) : -1;
    if (read != percents_) {
        percents_ = read;
        textsRevision_.advance();
    }
}

void SaveSlotPanel::startChoice(bool shown)
{
    startOver(shown, ASSEMBLING);
    selectedSlot = 1;
    deleteTarget = 0;
    deletePresses = 0;
}

bool SaveSlotPanel::open()
{
    startChoice(true);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        TileMosaic& box = *boxes[k];
        box.setRect(boxX(k), 200, 80, 80);
        box.setAssembleSpeed(2);
        box.setDisperseSpeed(3);
        box.start();
    }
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
        boxes[k]->setWobble(k + 1 == selectedSlot);
    }
    if (phase == ASSEMBLING && boxes[0]->state() == TileMosaic::COMPLETE)
        setPhase(CHOOSING);
    if (phase == CHOOSING) {
        FlagManager* flags = FlagManager::instance();
        if (Input::pressedNow(KEY_LEFT)) {
            if (selectedSlot > 1)
                --selectedSlot;
            deleteTarget = 0;
            deletePresses = 0;
        } else if (Input::pressedNow(KEY_RIGHT)) {
            if (selectedSlot < SLOT_COUNT)
                ++selectedSlot;
            deleteTarget = 0;
            deletePresses = 0;
        } else if (Input::pressedNow(KEY_ENTER) || Input::pressedNow(KEY_SPACE)) {
            setPhase(DISPERSING);
            resultValue = selectedSlot;
            if (flags) {
                flags->selectSlot(selectedSlot);
                if (flags->slotPercent(selectedSlot) == -1)
                    // A new game in this slot. A failed write is kept by the
                    // flag manager; the save-slot screen tells the player.
                    flags->writeProgress();
                else
                    flags->loadProgress();
            }
            for (auto& box : boxes)
                box->disperse();
        } else if (Input::pressedNow(KEY_DEL)) {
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
            ticks = PERCENT_REFRESH_TICKS;
        }
    }
    if (phase == DISPERSING && boxes[0]->state() == TileMosaic::HIDDEN) {
        setPhase(ASSEMBLING);
        visible = false;
        for (auto& box : boxes)
            box->hide();
    }
    if (++ticks > PERCENT_REFRESH_TICKS) {
        ticks = 0;
        readPercents();
    }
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
    auto text = [&](const char* s, int x, int y, int c) {
        textout_centre_ex(target, f, s, x, y, scene->colour(c), -1);
    };
    text("Select Saved Game File...", 321, 151, 19);
    text("Select Saved Game File...", 319, 149, 0);
    for (int k = 0; k < SLOT_COUNT; ++k) {
        const int p = pictureX(k);
        if (percents_[k] == -1) {
            text("NEW", p + 39, 296, 19);
            text("NEW", p + 37, 294, 12);
        } else {
            char percent[16];
            std::snprintf(percent, sizeof percent, "%d%%", percents_[k]);
            text("Continue", p + 39, 296, 19);
            text("Continue", p + 37, 294, 0);
            text(percent, p + 39, 323, 19);
            text(percent, p + 37, 321, 0);
        }
    }
}
