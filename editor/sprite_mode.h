#pragma once

// The level editor's editing mode for sprites. In add mode a new sprite is
// built in a sprite record, positioned with the mouse, edited in Propdesk's
// sprite form (E) and placed (ENTER). In view mode existing sprites, the hero
// included, are selected by click or TAB, dragged with left SHIFT held,
// edited in the sprite form (E) or deleted (DEL). SPACE switches between the
// two; in both a right click cycles the kind of the cell under the mouse.

#include <allegro.h>

#include <cstdint>
#include <map>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/recorded_texts.h"
#include "runtime/scene/kept_layer.h"
#include "ipc/ipc_packet.h"

class Sprite;

class SpriteMode final : public EditorMode {
public:
    static SpriteMode* instance();
    static SpriteMode* create();
    // Tolerates a mode that was never created.
    static void destroy();

    SpriteMode();
    ~SpriteMode();
    SpriteMode(const SpriteMode&) = delete;
    SpriteMode& operator=(const SpriteMode&) = delete;

    // Takes a fresh copy of the sprite manager's id map with the hero under
    // key 0; gives the hero "hero.ani" when it has no graphics yet. Always true.
    bool enter() override;
    // One tick of keys and mouse.
    void update() override;
    // Selection box, mouse cell, mode name and status line.
    void drawStill(BITMAP* bmp) override;
    void drawMoving(BITMAP* bmp) override;
    // View mode with no selection and no drag; the copy and the add record stay.
    void reset() override;

    // Makes a sprite from the add record and places it (the hero is moved
    // instead), then enters the mode again and starts a fresh add record.
    void placeSprite();
    // The first sprite of the copy, in ascending id order, whose start cells
    // hold the cell; null if none.
    Sprite* spriteAt(int32_t column, int32_t row) const;

    // Fields after the base's `addMode`. What drawStill reads is changed
    // through the setters, which advance the mode's still revision.
    ReadOnly<int32_t, SpriteMode> cursorColumn; // cell of the selection box in view mode; -1 none
    ReadOnly<int32_t, SpriteMode> cursorRow;
    ReadOnly<int32_t, SpriteMode> selectedId; // id of the selected sprite; -1 none
    int32_t dragColumn;                       // mouse cell at the last drag step; -1 no drag
    int32_t dragRow;
    std::map<int32_t, Sprite*> sprites; // not owned
    // The sprite add mode builds. Its start cell is where drawStill shows
    // the selection box in add mode: whatever changes the record calls
    // addRecordChanged.
    ipc::SpriteRecord addRecord;
    void addRecordChanged() { stillChanged(); }
    void setSelectedId(int32_t id) { change(selectedId.ref(), id); }
    void setCursor(int32_t column, int32_t row)
    {
        change(cursorColumn.ref(), column);
        change(cursorRow.ref(), row);
    }

private:
    void updateAdd(int32_t mouseColumn, int32_t mouseRow, bool leftClick);
    void updateView(int32_t mouseColumn, int32_t mouseRow, bool leftClick, bool leftDown);
    void selectNext();
    void deleteSelected();
    void editSelected();
    void clearSelection();
    // The selected sprite when `selectedId` is a key of the copy; else null.
    Sprite* selectedSprite() const;

    // The mode's name and status line as last drawn.
    RecordedTexts texts_;
    KeptLayer textLayer_;

    static SpriteMode* instance_;
};
