/*
 * Drives a running game through a random sequence of steps, read from a byte stream of choices,
 * and checks that each frame drawn with the scene's frame caches matches the plain drawing.
 * build() picks a start (an area, the editor or a screen), adds driver sprites and level textures,
 * and runs three cycles; run() then calls step() until the steps or the choices run out. Each step
 * changes the held keys and the mouse, applies up to two random actions, puts the driver's slots
 * back in the draw list, moves the sprites and runs one loop cycle through steps_. The first
 * difference, from a cycle or from a side drawing, is kept in mismatch_ and ends the run with a
 * report of that step, the slots over the pixel and the last six passed steps. The driver owns its
 * sprites' slots and textures and the textures of slots it parked, and frees them or hands them
 * back in the destructor.
 */
#include "support/frame_fuzz.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "editor/level_editor.h"
#include "editor/texture_mode.h"
#include "runtime/core/flag_manager.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/pause_panel.h"
#include "runtime/panels/tilt_panel.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "support/bitmap_compare.h"
#include "support/editor_forms.h"
#include "support/fake_mouse.h"

namespace fs = std::filesystem;

namespace {

// The keys each kind of state takes, and the few that end it (held seldom).
const std::vector<int> kPlayKeys = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_ENTER, KEY_LSHIFT};
// KEY_H is listed twice, so in play it comes up in half of the rare picks, against a quarter each
// for ESC and F1.
const std::vector<int> kPlayRareKeys = {KEY_ESC, KEY_F1, KEY_H, KEY_H};
const std::vector<int> kDialogueKeys = {KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN};
const std::vector<int> kDialogueRareKeys = {KEY_ESC};
const std::vector<int> kMenuKeys = {KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_ENTER, KEY_SPACE, KEY_DEL};
const std::vector<int> kMenuRareKeys = {KEY_ESC, KEY_F5};
const std::vector<int> kEditorKeys = {
    KEY_UP,        KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_SPACE, KEY_ENTER, KEY_DEL, KEY_E, KEY_TAB, KEY_LSHIFT,
    KEY_LCONTROL,  KEY_ALT,  KEY_Q,    KEY_PGUP,  KEY_PGDN,  KEY_P,     KEY_O,   KEY_K, KEY_F4,  KEY_F,
    KEY_D,         KEY_Y,    KEY_U,    KEY_TILDE, KEY_T,     KEY_R,     KEY_I,   KEY_G, KEY_A,   KEY_S,
    KEY_BACKSPACE, KEY_0,    KEY_1,    KEY_2,     KEY_3,     KEY_L,     KEY_N};
const std::vector<int> kEditorRareKeys = {KEY_ESC, KEY_F5, KEY_4, KEY_5};

// Gives the name a key takes in the step notes: named keys come from the map, letters and digits
// from their offset, and any other key its number.
std::string keyName(int k)
{
    static const std::map<int, const char*> names = {{KEY_UP, "UP"},
                                                     {KEY_DOWN, "DOWN"},
                                                     {KEY_LEFT, "LEFT"},
                                                     {KEY_RIGHT, "RIGHT"},
                                                     {KEY_SPACE, "SPACE"},
                                                     {KEY_ENTER, "ENTER"},
                                                     {KEY_DEL, "DEL"},
                                                     {KEY_TAB, "TAB"},
                                                     {KEY_LSHIFT, "LSHIFT"},
                                                     {KEY_LCONTROL, "LCONTROL"},
                                                     {KEY_ALT, "ALT"},
                                                     {KEY_PGUP, "PGUP"},
                                                     {KEY_PGDN, "PGDN"},
                                                     {KEY_TILDE, "TILDE"},
                                                     {KEY_BACKSPACE, "BACKSPACE"},
                                                     {KEY_ESC, "ESC"},
                                                     {KEY_F1, "F1"},
                                                     {KEY_F4, "F4"},
                                                     {KEY_F5, "F5"}};
    const auto it = names.find(k);
    if (it != names.end())
        return it->second;
    // Letters are named by their offset from KEY_A, e.g. KEY_E gives 'A' + 4, "E"; this takes
    // Allegro's letter codes to run in a row, as the digits below do from KEY_0.
    if (k >= KEY_A && k <= KEY_Z)
        return std::string(1, static_cast<char>('A' + (k - KEY_A)));
    if (k >= KEY_0 && k <= KEY_9)
        return std::string(1, static_cast<char>('0' + (k - KEY_0)));
    return std::to_string(k);
}

} // namespace

namespace textureWrites {

// All changes the driver makes to textures and slots go through these wrappers, so each is made
// through the Texture or DrawSlot setter and not by writing a field.
void place(Texture& t, int32_t x, int32_t y) { t.setPosition(x, y); }

void setOffset(Texture& t, int32_t dx, int32_t dy) { t.setOffset(dx, dy); }

void setLayer(Texture& t, int32_t layer) { t.setLayer(layer); }

void setKind(Texture& t, TextureType type, int32_t across, int32_t down)
{
    t.setType(type);
    t.setTiles(across, down);
}

void setLevelOwned(Texture& t, bool owned) { t.setLevelOwned(owned); }

void addPiece(Texture& t, const std::string& name, int32_t x, int32_t y, FlipMode flip)
{
    auto* p = new TexturePiece();
    p->setName(name);
    p->setPosition(x, y);
    p->setFlip(flip);
    t.addPiece(p);
}

// An index past the pieces is ignored: a texture with no pieces gets below(0), which is 0, and 0 <
// 0 fails, so nothing is flipped.
void flipPiece(Texture& t, size_t i, FlipMode flip)
{
    if (i < t.pieces.size())
        t.pieces[i]->setFlip(flip);
}

void movePiece(Texture& t, size_t i, int32_t x, int32_t y)
{
    if (i < t.pieces.size())
        t.pieces[i]->setPosition(x, y);
}

// The index is cast to the int32_t that Texture::removePiece takes; the one caller passes an index
// below the piece count.
void removePiece(Texture& t, size_t i) { t.removePiece(static_cast<int32_t>(i)); }

// Showing nullptr empties the slot; showing the texture again fills it, which is how blinking and
// parking toggle slots.
void setSlotTexture(DrawSlot& slot, Texture* t) { slot.show(t); }

} // namespace textureWrites

// ------------------------------------------------------------------ choices

uint32_t ByteChoices::below(uint32_t n)
{
    // With n 0 or 1 there is only one answer, so no byte is read. Otherwise one byte is read for n
    // up to 256 and two, high byte first, above that; past the end bytes read as 0, so a spent
    // stream gives 0 for every call. Example: n = 7 and byte 10 give 10 % 7 = 3; n = 1000 and
    // bytes 1, 44 give 300.
    if (n <= 1)
        return 0;
    uint32_t v = 0;
    const int bytes = n <= 256 ? 1 : 2;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | (at_ < size_ ? data_[at_++] : 0u);
    return v % n;
}

// Builds the failure message from the report; history already ends each step with a newline.
std::string describe(const FrameFuzzReport& r)
{
    return "step " + std::to_string(r.failedStep) + ": first difference at " + r.difference +
           " (plain vs cached)\n  the step did: " + r.did + "\n  the scene: " + r.scene + "\n  " + r.atPixel +
           "\n  the steps before:\n" + r.history;
}

// ------------------------------------------------------------------- driver

FrameFuzz::FrameFuzz(Game& game, FakeMouse& mouse, AreaPrompt& prompt, FrameChoices& choices)
    : game_(game), mouse_(mouse), prompt_(prompt), c_(choices)
{
    // Areas are the .lvl files and datafiles the .dat files of the data folder, with patches.dat
    // left out of the datafiles.
    for (const auto& e : fs::directory_iterator("data")) {
        if (!e.is_regular_file())
            continue;
        if (e.path().extension() == ".lvl")
            areas_.push_back(e.path().filename().string());
        else if (e.path().extension() == ".dat" && e.path().filename() != "patches.dat")
            datafiles_.push_back(e.path().filename().string());
    }
    // Sorted so that a given byte stream picks the same area and datafile whatever order the
    // folder is listed in; without it a failing run could not be replayed.
    std::sort(areas_.begin(), areas_.end());
    std::sort(datafiles_.begin(), datafiles_.end());
    prompt_.boxAnswer = false; // the editor is never left through its question
    // What a frame's drawing moves on goes back to where it was before the
    // second drawing: the texture mode counts down how long its picture list
    // shows, and the game's frame runs the debug keys (D held) after it is
    // shown, which toggle the overlays and flag 0 and step the volumes.
    steps_.keepState = [this] {
        TextureMode* textures = TextureMode::instance();
        const int32_t shown = textures ? textures->shownBitmapIndex : 0;
        const int32_t countdown = textures ? textures->bitmapListCountdown : 0;
        const bool grid = game_.showGridOverlay, flagsShown = game_.showFlagsOverlay;
        FlagManager* flags = FlagManager::instance();
        const bool flag0 = flags && flags->flags[0];
        SoundManager* sound = SoundManager::instance();
        const int midi = sound ? sound->midiVolume : 0, samples = sound ? sound->sampleVolume : 0;
        // The values are read when the hook is called, and the returned function writes these
        // copies back; a missing texture mode, flag manager or sound manager is skipped both when
        // reading and when restoring.
        return std::function<void()>([=] {
            if (textures) {
                textures->shownBitmapIndex = shown;
                textures->bitmapListCountdown = countdown;
            }
            game_.showGridOverlay = grid;
            game_.showFlagsOverlay = flagsShown;
            if (flags)
                flags->flags[0] = flag0;
            if (sound) {
                // The volumes go back through the setters, as the debug keys changed them, not by
                // writing the fields.
                sound->setMidiVolume(midi);
                sound->setSampleVolume(samples);
            }
        });
    };
}

// Keys the run left down are released, so Allegro's key array does not carry them into whatever
// runs next.
FrameFuzz::~FrameFuzz()
{
    for (int k : held_)
        key[k] = 0;
    Scene* scene = Scene::instance();
    // A parked slot goes back in the list with its texture: the world's
    // emptying deletes both.
    for (const Parked& p : parked_) {
        if (scene) {
            scene->addTexture(p.slot);
            textureWrites::setSlotTexture(*p.slot, p.texture);
        } else {
            delete p.slot;
            delete p.texture;
        }
    }
    // Each sprite's slot is taken out of the draw list before it is deleted, so the scene is not
    // left holding a freed slot.
    for (Sprite& s : sprites_) {
        if (scene)
            scene->removeTexture(s.slot);
        delete s.slot;
        delete s.texture;
    }
    // The side bitmaps exist only once comparedOnTheSide has run, so either may still be null.
    for (BITMAP* b : {sidePlain_, sideCached_})
        if (b)
            destroy_bitmap(b);
}

// Adds one action to did_, the description of the current step, separated by "; "; step() clears
// it first.
void FrameFuzz::note(const std::string& what)
{
    if (!did_.empty())
        did_ += "; ";
    did_ += what;
}

// Wider than editing(): test play and an active editor in any state count too. Actions that delete
// textures or pieces the editor lists, or park level slots, are held back while this is true.
bool FrameFuzz::editorInUse() const
{
    const LevelEditor* editor = LevelEditor::instance();
    return editing() || game_.state == GameState::EDITOR_TEST_PLAY || (editor && editor->active);
}

// Only the editor's own two states, where the sprites stand still and the mouse is moved.
bool FrameFuzz::editing() const { return game_.state == GameState::EDITOR || game_.state == GameState::EDITOR_START; }

// One loop cycle with the held keys; the first difference of the step is kept.
void FrameFuzz::cycle()
{
    // Held keys are written into the key array before every cycle, so a key stays down for every
    // cycle it stays in held_.
    for (int k : held_)
        key[k] = 1;
    pendingTicks.store(1);
    game_.runCycle(steps_);
    // Only the first difference of the run is kept; later cycles do not overwrite it, so the
    // report names the earliest step that differed.
    if (!steps_.difference.empty() && mismatch_.empty())
        mismatch_ = steps_.difference;
}

// Only sets the area and state; no cycle runs here, the callers run the next one.
void FrameFuzz::enterArea(const std::string& area)
{
    leaveEditor();
    game_.nextArea = area;
    game_.setState(GameState::LOAD_AREA);
    note("area " + area);
}

// Without an editor instance nothing happens and nothing is noted. The area's name goes into the
// prompt because the editor's loadArea asks for the file through AreaPrompt::inputString.
void FrameFuzz::enterEditor(const std::string& area)
{
    LevelEditor* editor = LevelEditor::instance();
    if (!editor)
        return;
    if (!editing()) {
        // The editor is entered as the program enters it: on no world.
        leaveEditor();
        game_.resetWorld();
        game_.currentArea.clear();
        game_.setState(GameState::EDITOR_START);
        cycle();
    }
    prompt_.name = area;
    // On success the game enters EDITOR, one cycle runs, and one of the three modes is picked at
    // random; on failure the game stays in whatever editor state it had.
    if (editor->loadArea()) {
        game_.setState(GameState::EDITOR);
        cycle();
        const EditorModeId modes[] = {EditorModeId::SPRITES, EditorModeId::TEXTURES, EditorModeId::ANI_TEXTURES};
        const EditorModeId m = modes[c_.below(3)];
        editor->setMode(m);
        note("editor on " + area + " in mode " + std::to_string(static_cast<int>(m)));
    } else {
        note("editor's load of " + area + " failed");
    }
}

// The editor is exited only when active; the fake mouse's buttons are let go too, so a button held
// in the editor does not carry into play.
void FrameFuzz::leaveEditor()
{
    LevelEditor* editor = LevelEditor::instance();
    if (editor && editor->active)
        editor->exit();
    mouse_.left = mouse_.right = false;
}

// After a cycle: a game that ended, or an editor closed, starts again on an area.
void FrameFuzz::recover()
{
    // Reacts only to a quit: the flag is cleared and a random area entered, so the run goes on
    // after the game or the editor ended. areas_ is not empty here, since run() returns before
    // build() when it is.
    if (!game_.quit)
        return;
    game_.quit = false;
    enterArea(areas_[c_.below(static_cast<uint32_t>(areas_.size()))]);
}

// Returns "NOTHING" when the scene has no bitmaps. Five times in six a picture of at most 160 by
// 160 is taken when there is one, else any picture.
std::string FrameFuzz::pickBitmapName()
{
    Scene* scene = Scene::instance();
    const std::map<int32_t, std::string> names = scene->bitmapNameMap();
    if (names.empty())
        return "NOTHING";
    // Mostly pictures that leave room around them.
    std::vector<const std::string*> small, all;
    // The pointers point into the local copy of the names map, which outlives both lists; the
    // chosen name is copied out on return.
    for (const auto& [index, name] : names) {
        all.push_back(&name);
        if (const BITMAP* b = scene->bitmapAt(index))
            if (b->w <= 160 && b->h <= 160)
                small.push_back(&name);
    }
    const std::vector<const std::string*>& from = small.empty() || c_.oneIn(6) ? all : small;
    return *from[c_.below(static_cast<uint32_t>(from.size()))];
}

// The highest layer among filled slots, or 0 when no slot is filled or every layer is below 0.
int32_t FrameFuzz::topLayer() const
{
    int32_t top = 0;
    for (const DrawSlot* slot : Scene::instance()->drawList())
        if (slot && slot->texture)
            top = std::max(top, slot->texture->layer.get());
    return top;
}

// With nearTheEnd, one of up to the last four filled, level-owned slots of the draw list, counted
// from its end; if there is none, or nearTheEnd is false, one texture of the scene's texture map,
// chosen by position. Null when the map is empty.
Texture* FrameFuzz::pickLevelTexture(bool nearTheEnd)
{
    if (nearTheEnd) {
        std::vector<Texture*> last;
        const std::vector<DrawSlot*>& list = Scene::instance()->drawList();
        for (size_t i = list.size(); i > 0 && last.size() < 4; --i)
            if (list[i - 1] && list[i - 1]->texture && list[i - 1]->texture->levelOwned)
                last.push_back(list[i - 1]->texture);
        if (!last.empty())
            return last[c_.below(static_cast<uint32_t>(last.size()))];
    }
    const std::map<int32_t, Texture*> textures = Scene::instance()->textureMap();
    if (textures.empty())
        return nullptr;
    auto it = textures.begin();
    std::advance(it, c_.below(static_cast<uint32_t>(textures.size())));
    return it->second;
}

// Three times in four the layer of an existing texture, shifted one time in three by between(-1,
// 1); e.g. a texture on layer 5 gives 4, 5 or 6. With no texture, or the other time in four,
// between(0, 8).
int32_t FrameFuzz::pickLayer()
{
    if (!c_.oneIn(4))
        if (Texture* t = pickLevelTexture())
            return t->layer + (c_.oneIn(3) ? c_.between(-1, 1) : 0);
    return c_.between(0, 8);
}

// A driver sprite: a texture not owned by the level, one picture with a random flip and one time
// in three a second unflipped one beside it, a velocity, and one time in three a blink period.
void FrameFuzz::addSprite()
{
    Sprite s;
    s.texture = new Texture();
    textureWrites::setLevelOwned(*s.texture, false);
    textureWrites::setLayer(*s.texture, pickLayer());
    textureWrites::place(*s.texture, c_.between(-30, 640), c_.between(-30, 480));
    textureWrites::addPiece(*s.texture, pickBitmapName(), 0, 0, static_cast<FlipMode>(c_.below(4)));
    if (c_.oneIn(3))
        textureWrites::addPiece(*s.texture, pickBitmapName(), c_.between(-20, 20), c_.between(-20, 20), FlipMode::N);
    // The slot and texture are owned by the driver; the Sprite copied into sprites_ holds the same
    // pointers.
    s.slot = new DrawSlot{s.texture};
    s.vx = c_.between(-6, 6);
    s.vy = c_.between(-6, 6);
    s.blink = c_.oneIn(3) ? c_.between(1, 7) : 0;
    Scene::instance()->addTexture(s.slot);
    sprites_.push_back(s);
    note("sprite " + std::to_string(sprites_.size() - 1) + " added on layer " + std::to_string(s.texture->layer) +
         " at (" + std::to_string(s.texture->x) + ", " + std::to_string(s.texture->y) + ")");
}

// The slot leaves the draw list before it is freed. Later sprites move down one index, so sprite
// numbers in the notes refer to positions at that step.
void FrameFuzz::removeSprite(size_t i)
{
    Sprite s = sprites_[i];
    Scene::instance()->removeTexture(s.slot);
    delete s.slot;
    delete s.texture;
    sprites_.erase(sprites_.begin() + static_cast<long>(i));
    note("sprite " + std::to_string(i) + " removed");
}

// The sprite put just before a level texture on its layer, moving across it.
void FrameFuzz::aimSprite(Sprite& s)
{
    Texture* target = pickLevelTexture(c_.oneIn(2));
    if (!target)
        return;
    // The vertical speed is never zero, so the sprite crosses the target's line. It starts 0 to 2
    // moves before the target's y: with target y 200, vy 3 and 2 moves it starts at 194 and
    // reaches 197, then 200.
    s.vy = c_.oneIn(2) ? c_.between(1, 4) : -c_.between(1, 4);
    s.vx = c_.between(-3, 3);
    textureWrites::setLayer(*s.texture, target->layer);
    textureWrites::place(*s.texture, target->x + c_.between(-16, 16), target->y - s.vy * c_.between(0, 2));
    note("sprite aimed across texture " + std::to_string(target->id) + " on layer " + std::to_string(target->layer));
}

// The driver's slots taken out of the draw list by a world emptied are put back.
void FrameFuzz::relist()
{
    // Called each step after the actions, since an action that empties the world also takes the
    // driver's slots out of the list. fillParkedSlot's use shows addTexture reports when it had to
    // add the slot.
    Scene* scene = Scene::instance();
    for (Sprite& s : sprites_)
        scene->addTexture(s.slot);
}

// Sprites blink by emptying or filling their slot on each step whose index is a multiple of their
// period, e.g. period 3 on steps 3, 6 and 9, in the editor too.
void FrameFuzz::moveSprites(int index)
{
    // In the editor the sprites stand still but when moved and told.
    const bool moving = !editing() || c_.oneIn(8);
    for (Sprite& s : sprites_) {
        if (s.blink > 0 && index % s.blink == 0) {
            textureWrites::setSlotTexture(*s.slot, s.slot->texture ? nullptr : s.texture);
        }
        if (!moving)
            continue;
        // A position past the bounds turns that velocity round and is clamped: x 658 with vx 5
        // gives 663, past 660, so vx becomes -5 and the sprite is placed at 660.
        int32_t x = s.texture->x + s.vx, y = s.texture->y + s.vy;
        if (x < -60 || x > 660)
            s.vx = -s.vx;
        if (y < -60 || y > 500)
            s.vy = -s.vy;
        textureWrites::place(*s.texture, std::clamp(x, -60, 660), std::clamp(y, -60, 500));
    }
}

// A texture owned by the level, with one random picture. The slot is handed to the scene and not
// kept by the driver, which never frees it.
void FrameFuzz::addLevelTexture()
{
    auto* t = new Texture();
    textureWrites::setLevelOwned(*t, true);
    // Often over everything: still slots that end the draw list.
    textureWrites::setLayer(*t, c_.oneIn(2) ? topLayer() + c_.between(0, 2) : pickLayer());
    textureWrites::place(*t, c_.between(-40, 640), c_.between(-40, 480));
    textureWrites::addPiece(*t, pickBitmapName(), 0, 0, static_cast<FlipMode>(c_.below(4)));
    // One time in four tiled with 1 to 4 tiles each way; of the rest one in four priority, so 3/16
    // priority and 9/16 normal overall.
    if (c_.oneIn(4))
        textureWrites::setKind(*t, TextureType::TILED, c_.between(1, 4), c_.between(1, 4));
    else if (c_.oneIn(4))
        textureWrites::setKind(*t, TextureType::PRIORITY, 1, 1);
    Scene::instance()->addTexture(new DrawSlot{t});
    note("level texture " + std::to_string(t->id) + " added on layer " + std::to_string(t->layer) + " at (" +
         std::to_string(t->x) + ", " + std::to_string(t->y) + ")");
}

// A level slot of the draw list emptied: its texture kept aside until filled.
void FrameFuzz::parkLevelSlot()
{
    Scene* scene = Scene::instance();
    std::vector<DrawSlot*> level;
    for (DrawSlot* slot : scene->drawList())
        if (slot && slot->texture && slot->texture->levelOwned)
            level.push_back(slot);
    if (level.empty())
        return;
    DrawSlot* slot = level[c_.below(static_cast<uint32_t>(level.size()))];
    parked_.push_back({slot, slot->texture});
    // Noted before the slot is emptied, since the texture's id is read through the slot.
    note("level slot of texture " + std::to_string(slot->texture->id) + " emptied");
    textureWrites::setSlotTexture(*slot, nullptr);
}

// The entry is copied before it is erased from parked_, since erasing would leave a reference to
// it dangling.
void FrameFuzz::fillParkedSlot(size_t i)
{
    Scene* scene = Scene::instance();
    const Parked p = parked_[i];
    parked_.erase(parked_.begin() + static_cast<long>(i));
    // A slot that is no longer listed went with a world emptied, which left
    // it (it held no texture) and the texture to the driver.
    if (scene->addTexture(p.slot)) {
        scene->removeTexture(p.slot);
        delete p.slot;
        delete p.texture;
        return;
    }
    textureWrites::setSlotTexture(*p.slot, p.texture);
    note("level slot of texture " + std::to_string(p.texture->id) + " filled");
}

// Slots emptying and filling, the driver's sprites moving, added and taken
// away, and the sprites aimed across level textures.
void FrameFuzz::actInPlay()
{
    // Seven cases chosen evenly: add, remove, aim (two cases, so two in seven), blink, relayer
    // (the default, case 5), and park or fill (case 6).
    switch (c_.below(7)) {
    case 6:
        // The editor's modes keep the textures they list: not there.
        if (!parked_.empty() && (c_.oneIn(2) || editorInUse()))
            fillParkedSlot(c_.below(static_cast<uint32_t>(parked_.size())));
        else if (!editorInUse() && parked_.size() < 4)
            parkLevelSlot();
        break;
    case 0:
        // At most 14 driver sprites at once.
        if (sprites_.size() < 14)
            addSprite();
        break;
    case 1:
        if (!sprites_.empty())
            removeSprite(c_.below(static_cast<uint32_t>(sprites_.size())));
        break;
    case 2:
    case 3:
        if (!sprites_.empty()) {
            const size_t i = c_.below(static_cast<uint32_t>(sprites_.size()));
            aimSprite(sprites_[i]);
        }
        break;
    case 4:
        if (!sprites_.empty()) {
            const size_t i = c_.below(static_cast<uint32_t>(sprites_.size()));
            Sprite& s = sprites_[i];
            textureWrites::setSlotTexture(*s.slot, s.slot->texture ? nullptr : s.texture);
            // The note reads the slot after the toggle, so it names what the sprite has become.
            note("sprite " + std::to_string(i) + (s.slot->texture ? " filled" : " emptied"));
        }
        break;
    default:
        if (!sprites_.empty()) {
            const size_t i = c_.below(static_cast<uint32_t>(sprites_.size()));
            Sprite& s = sprites_[i];
            // A new layer from pickLayer and a new velocity, so the sprite also moves differently
            // after its layer changes.
            textureWrites::setLayer(*s.texture, pickLayer());
            s.vx = c_.between(-6, 6);
            s.vy = c_.between(-6, 6);
            note("sprite " + std::to_string(i) + " to layer " + std::to_string(s.texture->layer));
        }
        break;
    }
}

// The area's own textures added, removed and changed, as the editor changes
// them (and tells the Scene).
void FrameFuzz::actOnScenery()
{
    // One time in five a new level texture; else one of seven changes to a picked texture, of
    // which deleting and removing a piece are held back while the editor is in use.
    Scene* scene = Scene::instance();
    if (c_.oneIn(5)) {
        addLevelTexture();
        return;
    }
    Texture* t = pickLevelTexture();
    if (!t)
        return;
    const std::string which = "texture " + std::to_string(t->id);
    switch (c_.below(7)) {
    case 0:
        // The editor's modes keep the textures they list: while it is in
        // use (test play too), textures go only through its own keys.
        if (editorInUse())
            return;
        note(which + " deleted");
        scene->deleteTexture(t);
        break;
    case 1:
        textureWrites::place(*t, t->x + c_.between(-24, 24), t->y + c_.between(-24, 24));
        note(which + " moved to (" + std::to_string(t->x) + ", " + std::to_string(t->y) + ")");
        break;
    case 2:
        // The layer is kept at 0 or above: layer 1 shifted by -2 becomes 0.
        textureWrites::setLayer(*t, std::max(0, t->layer + c_.between(-2, 2)));
        note(which + " to layer " + std::to_string(t->layer));
        break;
    case 3: {
        const TextureType kinds[] = {TextureType::NORMAL, TextureType::TILED, TextureType::PRIORITY};
        const TextureType k = kinds[c_.below(3)];
        textureWrites::setKind(*t, k, c_.between(1, 4), c_.between(1, 4));
        note(which + " made of kind " + std::to_string(static_cast<int>(k)));
        break;
    }
    case 4: {
        const FlipMode f = static_cast<FlipMode>(c_.below(4));
        // A texture with no pieces gets index 0, which flipPiece ignores, but the flip is still
        // noted.
        textureWrites::flipPiece(*t, c_.below(static_cast<uint32_t>(t->pieces.size())), f);
        note(which + " piece flipped " + flipModeName(f));
        break;
    }
    case 5:
        // A piece is removed only when there is more than one, so a texture keeps at least one;
        // pieces are added up to six, and a texture past that gets its first piece moved instead.
        if (t->pieces.size() > 1 && c_.oneIn(2)) {
            const uint32_t piece = c_.below(static_cast<uint32_t>(t->pieces.size()));
            // The editor's texture mode keeps the pieces it places and edits.
            if (editorInUse())
                return;
            textureWrites::removePiece(*t, piece);
            note(which + " lost a piece");
        } else if (t->pieces.size() < 6) {
            textureWrites::addPiece(*t, pickBitmapName(), c_.between(-30, 60), c_.between(-30, 60), FlipMode::N);
            note(which + " got a piece");
        } else {
            textureWrites::movePiece(*t, 0, c_.between(-10, 10), c_.between(-10, 10));
            note(which + " piece moved");
        }
        break;
    default:
        // Case 6, the last of the seven, shifts the texture's offset.
        textureWrites::setOffset(*t, c_.between(-12, 12), c_.between(-12, 12));
        note(which + " offset");
        break;
    }
}

// The palette, the font, the datafile, the rain and the animations.
void FrameFuzz::actOnLooks()
{
    // Seven cases: palette, font, datafile, rain, animation restart, overlay toggle, and a drawing
    // on the side (the default, case 6).
    Scene* scene = Scene::instance();
    switch (c_.below(7)) {
    case 0: {
        std::vector<std::string> palettes;
        // Palettes are the named DAT_PALETTE objects of the loaded datafile; two times in three
        // one of them is set by name, else Allegro's default or desktop palette.
        for (int i = 0; i < scene->datafileCount(); ++i)
            if (scene->datafile()[i].type == DAT_PALETTE)
                if (const char* n = get_datafile_property(&scene->datafile()[i], DAT_NAME))
                    palettes.push_back(n);
        if (!palettes.empty() && !c_.oneIn(3)) {
            const std::string& p = palettes[c_.below(static_cast<uint32_t>(palettes.size()))];
            scene->setPaletteByName(p);
            note("palette " + p);
        } else {
            scene->setPalette(c_.oneIn(2) ? default_palette : desktop_palette);
            note("an Allegro palette");
        }
        break;
    }
    case 1: {
        std::vector<std::string> fonts;
        for (int i = 0; i < scene->datafileCount(); ++i)
            if (scene->datafile()[i].type == DAT_FONT)
                if (const char* n = get_datafile_property(&scene->datafile()[i], DAT_NAME))
                    fonts.push_back(n);
        // Fonts are found the same way; the other time in three, or with no named font, the font
        // is set to null, which the note calls the built-in one.
        if (!fonts.empty() && !c_.oneIn(3)) {
            const std::string& f = fonts[c_.below(static_cast<uint32_t>(fonts.size()))];
            scene->setFontByName(f);
            note("font " + f);
        } else {
            scene->setFont(nullptr);
            note("the built-in font");
        }
        break;
    }
    case 2:
        // With no datafiles found in the constructor, not even game.dat is loaded.
        if (!datafiles_.empty()) {
            // Mostly back to the areas' own.
            const std::string d =
                c_.oneIn(2) ? std::string("game.dat") : datafiles_[c_.below(static_cast<uint32_t>(datafiles_.size()))];
            scene->loadDatafile(d);
            note("datafile " + d);
        }
        break;
    case 3:
        // Rain is flipped, not set, and the note reads its new state.
        scene->setRainOn(!scene->rainOn());
        note(scene->rainOn() ? "rain on" : "rain off");
        break;
    case 4:
        // The Scene tells itself; the editor's kept frame is told as the
        // editor is told when it restarts them (on entering its state).
        scene->restartAnimations();
        note("animations restarted");
        break;
    case 5:
        if (c_.oneIn(2)) {
            game_.showGridOverlay = !game_.showGridOverlay;
            note("grid overlay toggled");
        } else {
            game_.showFlagsOverlay = !game_.showFlagsOverlay;
            note("flags overlay toggled");
        }
        break;
    default: comparedOnTheSide(); break;
    }
}

// The scene drawn on a bitmap of its own, with a random layer limit, both
// ways; a difference is kept as the step's.
void FrameFuzz::comparedOnTheSide()
{
    // Needs a back buffer; the two side bitmaps are 8-bit, sized as the back buffer when first
    // needed and kept for the run.
    Scene* scene = Scene::instance();
    BITMAP* back = scene->backBuffer();
    if (!back)
        return;
    if (!sidePlain_) {
        sidePlain_ = create_bitmap_ex(8, back->w, back->h);
        sideCached_ = create_bitmap_ex(8, back->w, back->h);
    }
    // One time in three the limit is -1, else a layer from pickLayer; nothingMoves is passed as
    // true while editing.
    const int32_t limit = c_.oneIn(3) ? -1 : pickLayer();
    const bool nothingMoves = editing();
    const unsigned seed = c_.below(1000);
    // Both bitmaps get the same noise from the same seed, so pixels the scene leaves undrawn still
    // match and only the drawing can differ.
    fillNoise(sidePlain_, seed);
    fillNoise(sideCached_, seed);
    // The caches are switched off for the first drawing and on for the second, the same plain and
    // cached pair a cycle compares.
    scene->setFrameCaches(false);
    scene->drawOn(sidePlain_, limit, nothingMoves);
    scene->setFrameCaches(true);
    scene->drawOn(sideCached_, limit, nothingMoves);
    note("drawn on the side up to layer " + std::to_string(limit));
    const std::string d = firstDifference(sidePlain_, sideCached_);
    // Kept with an "on the side:" prefix, and only when no difference was kept before.
    if (!d.empty() && mismatch_.empty())
        mismatch_ = "on the side: " + d;
}

// The panels opened and closed where keys cannot reach them, and the screens.
void FrameFuzz::actOnPanels()
{
    // Six cases: the tilt counter opened, updated or closed, a dialogue or pause in play, and
    // goSomewhere for the other two.
    TiltPanel* tilt = TiltPanel::instance();
    switch (c_.below(6)) {
    case 0:
        if (tilt) {
            const int32_t n = c_.between(1, 30);
            tilt->tiltStarted(n);
            note("tilt counter opened at " + std::to_string(n));
        }
        break;
    case 1:
        if (tilt) {
            const int32_t n = c_.between(0, 30);
            tilt->tiltMovesLeft(n);
            note("tilt counter at " + std::to_string(n));
        }
        break;
    case 2:
        if (tilt) {
            tilt->tiltEnded();
            note("tilt counter closed");
        }
        break;
    case 3:
        // Only in PLAY: half the time the dialogue box is toggled, else the game is paused. In any
        // other state this case does nothing.
        if (game_.state == GameState::PLAY && c_.oneIn(2)) {
            // The dialogue box closed at once, or opened on its first page.
            if (DialoguePanel* box = DialoguePanel::instance()) {
                if (box->visible)
                    box->close();
                else
                    box->open();
                // The note reads visible after the toggle.
                note(box->visible ? "dialogue opened" : "dialogue closed");
            }
        } else if (game_.state == GameState::PLAY)
            if (PausePanel* pause = PausePanel::instance()) {
                // The state goes to PAUSE before the pause panel is opened.
                game_.setState(GameState::PAUSE);
                pause->open();
                note("paused");
            }
        break;
    default: goSomewhere(); break;
    }
}

void FrameFuzz::goSomewhere()
{
    // The area is chosen before the case even when the case does not use it, so bytes are read in
    // the same order whatever the case; moving this would change what every later byte picks.
    const std::string area = areas_[c_.below(static_cast<uint32_t>(areas_.size()))];
    // The screens are gone to as the game goes to them: from an emptied world.
    auto toScreen = [this](GameState s, const char* what) {
        leaveEditor();
        game_.resetWorld();
        game_.setState(s);
        note(what);
    };
    // Out of eight: three enter an area, one the editor, one the world map, one the save slots,
    // one the title or the credits, and one restarts the area.
    switch (c_.below(8)) {
    case 0:
    case 1:
    case 2: enterArea(area); break;
    case 3: enterEditor(area); break;
    case 4: toScreen(GameState::WORLD_MAP, "world map"); break;
    case 5: toScreen(GameState::SAVE_SLOTS, "save slots"); break;
    case 6: toScreen(c_.oneIn(2) ? GameState::TITLE : GameState::CREDITS, "title or credits"); break;
    default:
        // As F1 in play and the pause menu's restart do.
        if (game_.state == GameState::PLAY || game_.state == GameState::PAUSE) {
            if (PausePanel* pause = PausePanel::instance())
                pause->close();
            game_.setState(GameState::RESTART_AREA);
            note("area restarted");
        }
        break;
    }
}

// In the editor: the view toggled and the mode switched behind its keys, and
// cells changed (and told).
void FrameFuzz::actInEditor()
{
    // Acts only while editing. Of four cases, one toggles the grid, one the sprite boxes or the
    // cell kinds, one switches mode in the EDITOR state only, and the default sets a random cell.
    LevelEditor* editor = LevelEditor::instance();
    if (!editor || !editing())
        return;
    switch (c_.below(4)) {
    case 0:
        editor->setShowGrid(!editor->showGrid);
        note("grid view toggled");
        break;
    case 1:
        if (c_.oneIn(2)) {
            editor->setShowSpriteBoxes(!editor->showSpriteBoxes);
            note("sprite boxes toggled");
        } else {
            editor->setShowCollision(!editor->showCollision);
            note("cell kinds toggled");
        }
        break;
    case 2:
        if (game_.state == GameState::EDITOR) {
            const EditorModeId modes[] = {EditorModeId::SPRITES, EditorModeId::TEXTURES, EditorModeId::ANI_TEXTURES};
            const EditorModeId m = modes[c_.below(3)];
            editor->setMode(m);
            note("mode " + std::to_string(static_cast<int>(m)));
        }
        break;
    default:
        if (AreaGrid* grid = AreaGrid::instance()) {
            // Cells are picked from columns 0 to 31, rows 0 to 25 and kinds 0 to 5.
            const int col = c_.between(0, 31), row = c_.between(0, 25), kind = c_.between(0, 5);
            grid->setCellType(col, row, kind);
            note("cell (" + std::to_string(col) + ", " + std::to_string(row) + ") kind " + std::to_string(kind));
        }
        break;
    }
}

// Keys let go now and then, others pressed; the mouse moved, its buttons and
// its wheel.
void FrameFuzz::holdKeys()
{
    // Each held key is let go one time in two and cleared from the key array at once; the rest
    // stay held.
    std::vector<int> kept;
    for (int k : held_) {
        if (c_.oneIn(2)) {
            key[k] = 0;
            continue;
        }
        kept.push_back(k);
    }
    held_.swap(kept);
    const bool inEditor = editing();
    // Test play counts as play, so it gets the play keys.
    const bool inPlay = game_.state == GameState::PLAY || game_.state == GameState::EDITOR_TEST_PLAY;
    const DialoguePanel* box = DialoguePanel::instance();
    const bool inDialogue = inPlay && box && box->visible;
    // The editor's keys come first, then the dialogue's (only in play with the box visible), then
    // play's, else the menus' keys for every other screen.
    const std::vector<int>& keys = inEditor ? kEditorKeys : inDialogue ? kDialogueKeys : inPlay ? kPlayKeys : kMenuKeys;
    const std::vector<int>& rare = inEditor     ? kEditorRareKeys
                                   : inDialogue ? kDialogueRareKeys
                                   : inPlay     ? kPlayRareKeys
                                                : kMenuRareKeys;
    // Zero to two presses; a rare key is taken one time in 40, or one in six in a dialogue, so
    // dialogues are often left with ESC.
    const int presses = static_cast<int>(c_.below(3));
    for (int i = 0; i < presses; ++i) {
        const int k = c_.oneIn(inDialogue ? 6 : 40) ? rare[c_.below(static_cast<uint32_t>(rare.size()))]
                                                    : keys[c_.below(static_cast<uint32_t>(keys.size()))];
        // A key already held is neither added again nor noted.
        if (std::find(held_.begin(), held_.end(), k) == held_.end()) {
            held_.push_back(k);
            note("key " + keyName(k));
        }
    }
    // The mouse is moved only in the editor's states.
    if (!inEditor)
        return;
    switch (c_.below(6)) {
    case 0:
        // Of six cases: one jumps the mouse anywhere on the 640 by 480 screen, two nudge it by up
        // to 12 each way, clamped to the screen, and the rest toggle a button or turn the wheel.
        mouse_.x = c_.between(0, 639);
        mouse_.y = c_.between(0, 479);
        note("mouse to (" + std::to_string(mouse_.x) + ", " + std::to_string(mouse_.y) + ")");
        break;
    case 1:
    case 2:
        mouse_.x = std::clamp(mouse_.x + c_.between(-12, 12), 0, 639);
        mouse_.y = std::clamp(mouse_.y + c_.between(-12, 12), 0, 479);
        break;
    case 3:
        mouse_.left = !mouse_.left;
        note(mouse_.left ? "left button down" : "left button up");
        break;
    case 4:
        mouse_.right = !mouse_.right;
        note(mouse_.right ? "right button down" : "right button up");
        break;
    default:
        mouse_.z += c_.oneIn(2) ? 1 : -1;
        note("wheel to " + std::to_string(mouse_.z));
        break;
    }
}

void FrameFuzz::act()
{
    // Zero to two actions out of sixteen cases: play five, scenery three, looks two, panels one,
    // editor two, and three that do nothing.
    const int actions = static_cast<int>(c_.below(3));
    for (int i = 0; i < actions; ++i) {
        switch (c_.below(16)) {
        case 0:
        case 1:
        case 2:
        case 3:
        case 4: actInPlay(); break;
        case 5:
        case 6:
        case 7: actOnScenery(); break;
        case 8:
        case 9: actOnLooks(); break;
        case 10: actOnPanels(); break;
        case 11:
        case 12: actInEditor(); break;
        default: break;
        }
    }
}

void FrameFuzz::build()
{
    // Out of eight: two start in the editor, one on the world map, one on the save slots, and four
    // in an area.
    const std::string area = areas_[c_.below(static_cast<uint32_t>(areas_.size()))];
    switch (c_.below(8)) {
    case 0:
    case 1: enterEditor(area); break;
    case 2:
        game_.setState(GameState::WORLD_MAP);
        note("world map");
        break;
    case 3:
        game_.setState(GameState::SAVE_SLOTS);
        note("save slots");
        break;
    default: enterArea(area); break;
    }
    // Two cycles run before the driver adds its sprites and textures, then one more after, so the
    // first frames of the run are compared once they are in.
    cycle();
    cycle();
    const int sprites = static_cast<int>(c_.below(8));
    for (int i = 0; i < sprites; ++i)
        addSprite();
    const int textures = static_cast<int>(c_.below(4));
    for (int i = 0; i < textures; ++i)
        addLevelTexture();
    if (c_.oneIn(3)) {
        Scene::instance()->setRainOn(true);
        note("rain on");
    }
    cycle();
}

// The order matters: keys first, then actions, then relist, so slots taken out by an action are
// back before the sprites move and the cycle draws. recover() runs after the cycle, since a quit
// is seen only then.
bool FrameFuzz::step(int index)
{
    did_.clear();
    holdKeys();
    act();
    relist();
    moveSprites(index);
    cycle();
    recover();
    return mismatch_.empty();
}

// Tallies the state each step ended in, for a count of which frames the run covered; a visible
// tilt counter is counted besides the state.
void FrameFuzz::count(std::map<std::string, int>& frames) const
{
    switch (game_.state) {
    case GameState::PLAY: {
        const DialoguePanel* box = DialoguePanel::instance();
        ++frames[box && box->visible ? "dialogue" : "play"];
        break;
    }
    case GameState::PAUSE: ++frames["pause"]; break;
    case GameState::WORLD_MAP: ++frames["world map"]; break;
    case GameState::SAVE_SLOTS: ++frames["save slots"]; break;
    case GameState::EDITOR_TEST_PLAY: ++frames["test play"]; break;
    case GameState::EDITOR_START: ++frames["editor welcome"]; break;
    case GameState::EDITOR: {
        const LevelEditor* editor = LevelEditor::instance();
        const EditorModeId m = editor ? editor->mode : EditorModeId::INACTIVE;
        ++frames[m == EditorModeId::SPRITES        ? "editor sprites"
                 : m == EditorModeId::TEXTURES     ? "editor textures"
                 : m == EditorModeId::ANI_TEXTURES ? "editor animated textures"
                                                   : "editor welcome"];
        break;
    }
    default: ++frames["screens"]; break;
    }
    if (const TiltPanel* tilt = TiltPanel::instance())
        if (tilt->visible)
            ++frames["tilt"];
}

// True when the slot belongs to one of the driver's sprites, by a walk over sprites_.
bool FrameFuzz::isOwn(const DrawSlot* slot) const
{
    for (const Sprite& s : sprites_)
        if (s.slot == slot)
            return true;
    return false;
}

// Reads the pixel from the first "(x, y)" in the difference text, e.g. "(12, 40)" gives x 12 and y
// 40; without one the answer is empty. Lists each filled slot whose bounds hold the pixel, where
// bounds include their left and top edge but not their right and bottom, then counts the empty
// slots.
std::string FrameFuzz::slotsAt(const std::string& difference) const
{
    int x = 0, y = 0;
    const size_t open = difference.find('(');
    if (open == std::string::npos || std::sscanf(difference.c_str() + open, "(%d, %d)", &x, &y) != 2)
        return "";
    const Scene* scene = Scene::instance();
    std::string out = "state " + std::to_string(static_cast<int>(game_.state)) + ", " +
                      std::to_string(scene->drawList().size()) + " slots; over the pixel:";
    for (size_t i = 0; i < scene->drawList().size(); ++i) {
        const DrawSlot* slot = scene->drawList()[i];
        if (!slot || !slot->texture)
            continue;
        const Texture* t = slot->texture;
        const PixelRect r = t->bounds();
        if (x < r.x || y < r.y || x >= r.x + r.width || y >= r.y + r.height)
            continue;
        // A slot is called the driver's sprite if isOwn says so, else level for a level-owned
        // texture, else moving.
        out += "\n    #" + std::to_string(i) +
               (isOwn(slot)     ? " driver's sprite"
                : t->levelOwned ? " level"
                                : " moving") +
               " id " + std::to_string(t->id) + " layer " + std::to_string(t->layer) + " y " + std::to_string(t->y) +
               " kind " + std::to_string(static_cast<int>(t->type.get()));
    }
    size_t empty = 0;
    for (const DrawSlot* slot : scene->drawList())
        empty += slot && !slot->texture ? 1 : 0;
    out += "\n    empty slots " + std::to_string(empty) + ", rain " + (scene->rainOn() ? "on" : "off");
    return out;
}

FrameFuzzReport FrameFuzz::run(int steps)
{
    FrameFuzzReport report;
    // With no areas found, the report is returned as it was built, with no step run.
    if (areas_.empty())
        return report;
    build();
    report.scene = did_;
    // A difference during build() is reported as step 0.
    if (!mismatch_.empty()) {
        report.same = false;
        report.failedStep = 0;
        report.difference = mismatch_;
        report.did = did_;
        return report;
    }
    // The loop stops after the steps asked for, or as soon as the choices are spent.
    for (int i = 1; i <= steps && !c_.spent(); ++i) {
        const bool same = step(i);
        report.stepsRun = i;
        count(report.frames);
        // The count of kept frames is copied from steps_ after each step, so the report holds the
        // last value seen.
        report.keptFrames = steps_.keptFrames;
        if (!same) {
            report.same = false;
            report.failedStep = i;
            report.difference = mismatch_;
            report.did = did_;
            report.atPixel = slotsAt(mismatch_);
            // FRAME_FUZZ_DUMP names a folder for the two drawings.
            if (const char* dump = std::getenv("FRAME_FUZZ_DUMP"))
                steps_.save(dump);
            for (const std::string& h : history_)
                report.history += h + "\n";
            return report;
        }
        // A step goes into the history only once it passed, and only the last six are kept, so a
        // report lists up to six steps before the failed one.
        history_.push_back("step " + std::to_string(i) + ": " + did_);
        if (history_.size() > 6)
            history_.erase(history_.begin());
    }
    return report;
}
