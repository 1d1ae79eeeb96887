#pragma once

// The save-slot chooser: four boxes side by side, each a tile mosaic with a
// picture of the slot, and under it "NEW", "DAMAGED" or "Continue" with the
// slot's percentage of finished areas. LEFT and RIGHT select a slot (its box
// wobbles); ENTER or SPACE takes it (loading its progress, or starting it
// with the current progress when it is empty) and lets the boxes disperse;
// three DEL presses in a row delete the selected slot's file.
//
// A damaged slot (a file in its place that does not read as a slot) is not
// taken at the first ENTER or SPACE: the chooser asks under the boxes, and a
// second ENTER or SPACE on it takes it, keeping the damaged file beside the
// new one (FlagManager::setDamagedSlotAside); LEFT, RIGHT or DEL withdraws
// the question.

#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"
#include "runtime/panels/panel.h"
#include "runtime/panels/panel_drawing.h"

#include <array>
#include <cstdint>
#include <memory>

class TileMosaic;

class SaveSlotPanel : public Panel {
public:
    static constexpr int32_t SLOT_COUNT = 4;

    // Phases.
    static constexpr int32_t ASSEMBLING = 1;
    static constexpr int32_t CHOOSING = 2;
    static constexpr int32_t DISPERSING = 6;

    // Ticks between two readings of the percentages.
    static constexpr int32_t PERCENT_REFRESH_TICKS = 500;

    static SaveSlotPanel* instance();
    static SaveSlotPanel* create();
    static void destroy();

    SaveSlotPanel();
    ~SaveSlotPanel() override;

    void update() override;
    void reset() override;
    bool open() override;
    bool close() override;
    void draw(BITMAP* target) override;

    std::array<std::unique_ptr<TileMosaic>, SLOT_COUNT> boxes; // slot 1 first
    int32_t selectedSlot = 1;                                  // 1..4
    int32_t deleteTarget = 0;                                  // slot on which DEL was last pressed, 0 none
    int32_t deletePresses = 0;                                 // further DEL presses counted on deleteTarget
    int32_t selectedPictures[SLOT_COUNT] = {-1, -1, -1, -1};   // "GAME_SAVE_kB"
    int32_t pictures[SLOT_COUNT] = {-1, -1, -1, -1};           // "GAME_SAVE_kA"
    // What the texts show, changed only through setSlot and askAbout, which
    // advance textsRevision_.
    ReadOnly<std::array<int32_t, SLOT_COUNT>, SaveSlotPanel> percents{{-1, -1, -1, -1}}; // -1: empty/invalid
    ReadOnly<std::array<bool, SLOT_COUNT>, SaveSlotPanel> damaged{{}};                   // its file does not read
    ReadOnly<int32_t, SaveSlotPanel> takeTarget{0}; // damaged slot asked about (ENTER again takes it), 0 none

private:
    // Open or closed, assembling, with slot 1 selected and no DEL counted.
    void startChoice(bool shown);
    void lookUpPictures();
    void readPercents();
    void setSlot(int k, int32_t percent, bool isDamaged);
    void askAbout(int32_t slot);
    // The heading, each slot's "NEW", "DAMAGED" or "Continue" and
    // percentage, and the question about a damaged slot.
    void drawTexts(BITMAP* target) const;
    // ENTER or SPACE on the selected slot.
    void take();
    uint32_t generation_ = 0;
    // The texts kept while textsRevision_ stays; they lie below every box
    // and picture, so drawing them after all of these changes nothing.
    KeptStill texts_;
    Revision textsRevision_;

    static SaveSlotPanel* instance_;
};
