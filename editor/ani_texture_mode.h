#pragma once

// The level editor's editing mode for the area's animated textures. It loads
// one from an animated-texture file (.txa) picked in Propdesk's file prompt,
// lets the user carry it to its place with the mouse, and selects, moves,
// re-layers and deletes the area's animated textures.

#include <allegro.h>

#include <cstdint>
#include <map>

#include "editor/editor_mode.h"
#include "editor/recorded_texts.h"

class AnimatedTexture;

class AniTextureMode final : public EditorMode {
public:
    static AniTextureMode* instance();
    static AniTextureMode* create();
    // Tolerates a mode that was never created.
    static void destroy();

    AniTextureMode();
    ~AniTextureMode();
    AniTextureMode(const AniTextureMode&) = delete;
    AniTextureMode& operator=(const AniTextureMode&) = delete;

    // Takes a fresh copy of the Scene's animated-texture map; always true.
    bool enter() override;
    // One tick of keys and mouse.
    void update() override;
    // The mode's cursor, outlines and status lines.
    void drawStill(BITMAP* bmp) override;
    void drawMoving(BITMAP* bmp) override;
    // Back to view mode with nothing selected and layer 5 (the drag stays).
    void reset() override;

    // The first animated texture in id order whose bounds hold the point
    // (right and bottom edge excluded); null if none.
    AnimatedTexture* aniTextureAt(int32_t x, int32_t y) const;
    // The layer being carried in add mode; -1 (every layer) in view mode.
    int32_t drawLayerLimit() const;

    // Fields after the base's `addMode`.
    // What drawStill and drawLayerLimit read is changed through the setters
    // and enter, which advance the mode's still revision.
    ReadOnly<int32_t, AniTextureMode> selectedId;
    int32_t baseX;
    int32_t baseY;
    ReadOnly<int32_t, AniTextureMode> layer;
    void setSelectedId(int32_t id) { change(selectedId.ref(), id); }
    void setLayer(int32_t l) { change(layer.ref(), l); }
    std::map<int32_t, AnimatedTexture*> aniTextures;
    AnimatedTexture* selected;
    int32_t dragX;
    int32_t dragY;

private:
    void updateView();
    void updateAdd();
    void select(AnimatedTexture* a);
    void deselect();
    void changeLayer();
    void loadFromFile();

    // What is drawn over the cursor, as last drawn.
    RecordedTexts texts_;
    KeptLayer textLayer_;

    static AniTextureMode* instance_;
};
