#pragma once

// A random scene and random steps on it, the cached frame compared with the
// plain one after each step. The scene is the real game on one of its areas
// (in play, on a screen, in a panel or in the editor) with sprites of the
// driver's own moving over it; a step holds keys, moves the mouse and changes
// the scene directly where keys cannot reach (slots, textures, layers, the
// palette, the font, the datafile, the rain, the panels), then runs one loop
// cycle whose frame is drawn twice from the same back buffer, with the frame
// caches off and on. Every choice comes from a FrameChoices: a seeded
// generator in the tests, the fuzzer's bytes in the fuzz target.

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/game/game.h"
#include "support/compare_steps.h"

class AreaPrompt;
struct DrawSlot;
class FakeMouse;
class Texture;

// Every write of a texture's, a piece's or a slot's drawn fields made by the
// driver and its tests goes through these.
namespace textureWrites {
void place(Texture& t, int32_t x, int32_t y);
void setOffset(Texture& t, int32_t dx, int32_t dy);
void setLayer(Texture& t, int32_t layer);
void setKind(Texture& t, TextureType type, int32_t across, int32_t down);
void setLevelOwned(Texture& t, bool owned);
// A piece showing the datafile's picture `name` at (x, y) in the texture.
void addPiece(Texture& t, const std::string& name, int32_t x, int32_t y, FlipMode flip);
void flipPiece(Texture& t, size_t i, FlipMode flip);
void movePiece(Texture& t, size_t i, int32_t x, int32_t y);
void removePiece(Texture& t, size_t i);
void setSlotTexture(DrawSlot& slot, Texture* t);
} // namespace textureWrites

// Where the random choices come from.
class FrameChoices {
public:
    virtual ~FrameChoices() = default;
    // A number in 0 .. n-1 (0 when n is 0 or 1).
    virtual uint32_t below(uint32_t n) = 0;
    // True once there is nothing left to choose from (the fuzzer's bytes used
    // up); the driver then stops.
    virtual bool spent() const { return false; }

    bool oneIn(uint32_t n) { return below(n) == 0; }
    int32_t between(int32_t lo, int32_t hi)
    {
        return lo + static_cast<int32_t>(below(static_cast<uint32_t>(hi - lo + 1)));
    }
};

class SeededChoices : public FrameChoices {
public:
    explicit SeededChoices(uint32_t seed) : random_(seed) {}
    uint32_t below(uint32_t n) override { return n <= 1 ? 0 : static_cast<uint32_t>(random_() % n); }

private:
    std::mt19937 random_;
};

// Each choice takes the next byte (two for a choice among more than 256); once
// the bytes are used up every choice is 0 and spent() is true.
class ByteChoices : public FrameChoices {
public:
    ByteChoices(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t below(uint32_t n) override;
    bool spent() const override { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// What a run found.
struct FrameFuzzReport {
    bool same = true;
    int stepsRun = 0;
    int failedStep = -1;    // the step whose frame differed
    std::string difference; // "(x, y) plain vs cached"
    std::string did;        // what that step did
    std::string scene;      // how the scene was built
    std::string history;    // what the last few steps before it did
    std::string atPixel;    // the slots whose textures cover the pixel, in draw order
    // How many steps ended in each kind of frame ("play", "dialogue", "pause",
    // "tilt", "world map", "save slots", "screens", "editor welcome",
    // "editor sprites", "editor textures", "editor animated textures",
    // "test play"), to tell what a run went through.
    std::map<std::string, int> frames;
    // Frames drawn on the back buffer kept from the frame before (the
    // drawers' reports alone telling what to draw again).
    int keptFrames = 0;
};

// A differing step told: where, what the step did, the scene, the pixel's
// slots and the steps before.
std::string describe(const FrameFuzzReport& r);

class FrameFuzz {
public:
    // The game is started (as the tests or the fuzz target start it) with
    // the mouse and the editor's forms in place; prompt answers the editor's
    // area prompts. The driver's own slots are taken out again when it ends:
    // it ends before the game shuts down.
    FrameFuzz(Game& game, FakeMouse& mouse, AreaPrompt& prompt, FrameChoices& choices);
    ~FrameFuzz();
    FrameFuzz(const FrameFuzz&) = delete;
    FrameFuzz& operator=(const FrameFuzz&) = delete;

    // Builds the scene, then plays up to `steps` steps, stopping at the first
    // one whose frames differ or when the choices are spent.
    FrameFuzzReport run(int steps);

    // The shipped areas the scenes are built on (the data folder's *.lvl).
    const std::vector<std::string>& areas() const { return areas_; }

private:
    struct Sprite {
        DrawSlot* slot = nullptr;
        Texture* texture = nullptr;
        int32_t vx = 0, vy = 0;
        int blink = 0; // > 0: the slot empties or fills every blink steps
    };

    void build();
    // One step: returns false when its frames differed.
    bool step(int index);
    void act();
    void actInPlay();
    void actOnScenery();
    void actOnLooks();
    void actOnPanels();
    void actInEditor();
    void goSomewhere();
    void holdKeys();
    void moveSprites(int index);
    // One loop cycle with the held keys.
    void cycle();
    void relist();
    bool editing() const;
    // The editor entered (its modes hold textures of the area), test play too.
    bool editorInUse() const;
    void comparedOnTheSide();
    void recover();

    void enterArea(const std::string& area);
    void enterEditor(const std::string& area);
    void leaveEditor();

    void addSprite();
    void removeSprite(size_t i);
    void aimSprite(Sprite& s);
    void addLevelTexture();
    // A level texture; nearTheEnd: one of the last few in draw order.
    Texture* pickLevelTexture(bool nearTheEnd = false);
    int32_t topLayer() const;
    std::string pickBitmapName();
    int32_t pickLayer();

    void note(const std::string& what);
    void count(std::map<std::string, int>& frames) const;
    // The draw list's slots over the pixel the difference names.
    std::string slotsAt(const std::string& difference) const;
    bool isOwn(const DrawSlot* slot) const;

    Game& game_;
    FakeMouse& mouse_;
    AreaPrompt& prompt_;
    FrameChoices& c_;
    FrameCompareSteps steps_;
    std::vector<std::string> areas_;
    std::vector<std::string> datafiles_;
    std::vector<Sprite> sprites_;
    // Level slots emptied by the driver, with the texture each held.
    struct Parked {
        DrawSlot* slot;
        Texture* texture;
    };
    std::vector<Parked> parked_;
    void parkLevelSlot();
    void fillParkedSlot(size_t i);
    std::vector<int> held_;
    std::string did_;
    std::string mismatch_; // the step's first difference
    std::vector<std::string> history_;
    BITMAP* sidePlain_ = nullptr;
    BITMAP* sideCached_ = nullptr;
};
