#pragma once

// The level editor's editing mode for the area's textures. View mode selects
// the area's textures, moves them, changes their layer, deletes them, edits
// them in Propdesk's texture form, saves one to a texture file or takes one
// over for reworking (R). Add mode builds a new texture piece by piece from the
// pictures of the loaded datafile, or loads one from a texture file, and places
// it into the area with ENTER. SPACE switches between the two.

#include <allegro.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "editor/editor_mode.h"
#include "editor/recorded_texts.h"

class Texture;
class TexturePiece;
struct DrawSlot;

class TextureMode final : public EditorMode {
public:
    static TextureMode* instance();
    static TextureMode* create();
    // Tolerates a mode that was never created.
    static void destroy();

    // Creates the mode's draw slot (holding null) and adds it to the Scene's
    // draw list.
    TextureMode();
    // Frees the maps; deletes neither the slot nor the texture being built.
    ~TextureMode();
    TextureMode(const TextureMode&) = delete;
    TextureMode& operator=(const TextureMode&) = delete;

    // Refreshes the copies of the Scene's texture and picture maps, makes the
    // first picture current and drops a texture under construction that the
    // mode owns; always true.
    bool enter() override;
    // One tick of keys and mouse.
    void update() override;
    // The mode's overlay on the editor's back buffer.
    void drawStill(BITMAP* bmp) override;
    void drawMoving(BITMAP* bmp) override;
    // Back to view mode with nothing selected and layer 5.
    void reset() override;

    // The texture of `textures` under (x, y): afterId -1 prefers non-TILED
    // textures; any other afterId walks on from that id (null if it is not
    // in the copy).
    Texture* textureAt(int32_t x, int32_t y, int32_t afterId) const;
    // Add mode: the layer being edited; view mode: -1 (every layer).
    int32_t drawLayerLimit() const;
    // Makes the texture being built one of the area's textures; add mode goes
    // on with the next texture in the same layer.
    void placeTexture();

    // Fields after the base's `addMode`.
    // What drawStill and drawLayerLimit read (the selection, the layer, the
    // overlay switch, the copy of the texture map) is changed through the
    // setters and enter, which advance the mode's still revision.
    bool pieceAttached;
    bool editingLevelTexture;
    ReadOnly<int32_t, TextureMode> selectedId;
    int32_t currentPieceIndex;
    int32_t baseX;
    int32_t baseY;
    ReadOnly<int32_t, TextureMode> layer;
    int32_t currentBitmapIndex;
    std::map<int32_t, Texture*> textures; // the copy enter takes
    std::map<int32_t, std::string> bitmapNames;
    DrawSlot* drawSlot;
    Texture* buildTexture;
    TexturePiece* currentPiece;
    int32_t dragModifier;
    int32_t dragX;
    int32_t dragY;
    int32_t shownBitmapIndex;
    int32_t bitmapListCountdown;
    ReadOnly<bool, TextureMode> showOverlay;
    void setSelectedId(int32_t id) { change(selectedId.ref(), id); }
    void setLayer(int32_t l) { change(layer.ref(), l); }
    void setShowOverlay(bool on) { change(showOverlay.ref(), on); }

private:

    // ---- view mode
    void updateView();
    void selectTexture(Texture* t);
    void deselect();
    Texture* selectedTexture() const;
    void saveExchange(Texture* t);
    void editExchange(Texture* t);
    void takeOver(Texture* t);

    // ---- add mode
    void updateAdd();
    void updateUnanchored();
    void updatePlacing();
    void updateEditing();
    void loadExchange();
    void newTextureExchange();
    void releaseLevelTexture();
    void changeLayer(Texture* target);
    TexturePiece* newPiece() const;
    void stepPicture(int direction);
    void swapCurrentPiece(int direction);
    void dropBuildTexture();

    // ---- drawing
    // The picture list's countdown and the piece index brought in line with
    // what the tick changed (drawing changes neither).
    void settleShownState();
    void drawShownTexture(RecordedTexts& out, const Texture& shown) const;
    void drawPictureList(RecordedTexts& out) const;
    // What is drawn over the cursor, as last drawn.
    RecordedTexts texts_;
    KeptLayer textLayer_;
    Texture* shownTexture() const;
    // The shown texture as it would come back from its record (its pieces
    // looked up again by name), made in the tick whenever the shown texture,
    // its revision or the Scene's look has changed since: making a texture
    // advances the textures' revision, which drawing should not do. (A
    // frame drawn after such a change and before the next tick makes a copy
    // of its own; the game's loop always ticks first.)
    std::unique_ptr<Texture> shownCopy_;
    const Texture* shownCopyOf_ = nullptr;
    uint64_t shownCopyRevision_ = 0;
    uint64_t shownCopyLook_ = 0;
    bool shownCopyCurrent(const Texture* shown) const;

    static TextureMode* instance_;
};
