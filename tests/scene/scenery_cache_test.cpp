// The cached scenery changes no pixel: every frame of every shipped area, the
// screens from the credits to the world map and the editor with its overlays
// (while the scenery is moved, re-layered, added, deleted and the datafile and
// palette change under it) is drawn twice from the same back buffer, once with
// the cache and once without, and the two frames are compared pixel by pixel.
// The screen, to which each show copies what differs from the frame shown
// last, holds every frame shown.

#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "editor/level_editor.h"
#include "ipc/ipc_packet.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/core/game_random.h"
#include "runtime/game/mouse.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/screen_output.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "support/checked_screen.h"
#include "support/loop_cycle.h"
#include "support/compare_steps.h"
#include "support/editor_forms.h"
#include "support/shipped_world.h"
#include "support/shipped_areas.h"

namespace fs = std::filesystem;

namespace {

// The shipped world started with the random generator seeded with 1, so runs repeat.
class SceneryCacheTest : public ShippedWorldTest {
protected:
    void SetUp() override { ASSERT_TRUE(startWorld(prompt)); }

    // One loop cycle of one update with these keys held on it.
    void cycle(std::initializer_list<int> keys = {}) { runCycleWithKeys(game, steps, keys); }

    // Walks, kicks, turns pages and restarts: the input of a few hundred ticks.
    void play(int ticks)
    {
        const int walk[] = {KEY_RIGHT, KEY_DOWN, KEY_LEFT, KEY_UP};
        for (int t = 0; t < ticks; ++t) {
            if (t < 150)
                cycle(t % 25 == 24 ? std::initializer_list<int>{KEY_ENTER} : std::initializer_list<int>{});
            else if (t == 260)
                cycle({KEY_F1});
            else if (t % 30 == 29)
                cycle({KEY_SPACE});
            else
                cycle({walk[(t / 40) % 4]});
        }
    }

    void expectSameFrames()
    {
        EXPECT_GT(steps.frames, 0);
        EXPECT_EQ(steps.mismatches, 0) << "first difference: " << steps.firstMismatch;
    }

    static std::vector<std::string> shippedAreas() { return areaFilesIn(); }

    // The editor on the area with its overlays on, switching modes, the
    // mouse moving, while the scenery is moved, re-layered, flipped, added,
    // removed and the datafile and palette change under it, and sprites are
    // dragged and turned.
    void editorSession(const std::string& area)
    {
        LevelEditor* editor = LevelEditor::instance();
        ASSERT_NE(editor, nullptr);
        const EditorModeId modes[] = {EditorModeId::SPRITES, EditorModeId::TEXTURES, EditorModeId::ANI_TEXTURES};
        ASSERT_TRUE(enterEditorWith(area)) << area;
        editor->setShowGrid(true);
        editor->setShowSpriteBoxes(true);
        editor->setShowCollision(true);
        Scene* scene = Scene::instance();
        for (int t = 0; t < 240; ++t) {
            if (t % 60 == 0)
                editor->setMode(modes[(t / 60) % 3]);
            mouse.x = (t * 7) % 640;
            mouse.y = (t * 5) % 480;
            std::map<int32_t, Texture*> textures = scene->textureMap();
            if (!textures.empty()) {
                Texture* first = textures.begin()->second;
                Texture* last = textures.rbegin()->second;
                switch (t % 40) {
                case 5: first->setX(first->x + 3); break;        // moved
                case 10: last->setLayer(last->layer + 2); break; // re-layered
                case 15: last->setLayer(last->layer - 2); break;
                case 20: // a piece flipped
                    if (!first->pieces.empty())
                        first->pieces.front()->setFlip(FlipMode::VH);
                    break;
                case 25: { // added
                    Texture* t2 = new Texture();
                    t2->setLevelOwned(true);
                    t2->setX(100);
                    t2->setY(100);
                    t2->setLayer(first->layer);
                    TexturePiece* p = new TexturePiece();
                    p->setName(first->pieces.empty() ? std::string() : first->pieces.front()->name);
                    t2->addPiece(p);
                    scene->addTexture(new DrawSlot{t2});
                    break;
                }
                case 30: scene->deleteTexture(last); break; // removed
                case 33: {                                  // the datafile changes
                    const std::string name = scene->datafileName();
                    scene->loadDatafile("title.dat");
                    cycle();
                    scene->loadDatafile(name);
                    break;
                }
                case 36: scene->setPalette(default_palette); break;
                default: break;
                }
            }
            // A sprite dragged over a few frames, then turned: the sprites
            // stand still in the editor but for what the designer does.
            SpriteManager* sprites = SpriteManager::instance();
            if (sprites && !sprites->sprites.empty()) {
                Sprite* s = sprites->sprites[(t / 40) % sprites->sprites.size()];
                if (t % 40 >= 1 && t % 40 <= 4)
                    s->x += fix(5);
                else if (t % 40 == 12)
                    s->direction = s->direction == Direction::LEFT ? Direction::RIGHT : Direction::LEFT;
                s->syncAnimation();
            }
            cycle({t % 3 == 0 ? KEY_RIGHT : KEY_DOWN});
        }
        editor->exit();
    }

    bool enterEditorWith(const std::string& area)
    {
        LevelEditor* editor = LevelEditor::instance();
        if (!editor)
            return false;
        game.setState(GameState::EDITOR_START);
        cycle();
        prompt.name = area;
        if (!editor->loadArea())
            return false;
        game.setState(GameState::EDITOR);
        cycle();
        return game.state == GameState::EDITOR;
    }

    AreaPrompt prompt;
    CompareSteps steps;
};

TEST_F(SceneryCacheTest, EveryShippedAreaDrawsTheSameFramesWithTheCache)
{
    const std::vector<std::string> areas = shippedAreas();
    ASSERT_GE(areas.size(), 10u);
    for (const std::string& area : areas) {
        steps.where = area;
        game.nextArea = area;
        game.setState(GameState::LOAD_AREA);
        const uint64_t builds = Scene::instance()->sceneryCacheBuilds();
        play(320);
        // The scenery is drawn again only now and then, not every frame.
        EXPECT_LT(Scene::instance()->sceneryCacheBuilds() - builds, 40u) << area;
    }
    expectSameFrames();
}

// Level textures in a layer over the sprites and animated textures: the still
// slots that end the draw list are kept as one drawing of their own, put over
// what moves under them, and drawn again when one is added, deleted, or
// changed and the Scene told.
TEST_F(SceneryCacheTest, StillTexturesOverWhatMovesDrawTheSameFrames)
{
    steps.where = "101.lvl with textures on top";
    game.nextArea = "101.lvl";
    game.setState(GameState::LOAD_AREA);
    cycle();
    cycle();
    Scene* scene = Scene::instance();
    std::map<int32_t, Texture*> textures = scene->textureMap();
    ASSERT_FALSE(textures.empty());
    const Texture* model = textures.begin()->second;
    ASSERT_FALSE(model->pieces.empty());
    std::vector<Texture*> added;
    for (int i = 0; i < 6; ++i) {
        Texture* t = new Texture();
        t->setLevelOwned(true);
        t->setX(150 + 70 * i);
        t->setY(200 + 15 * (i % 3));
        t->setLayer(9);
        TexturePiece* p = new TexturePiece();
        p->setName(model->pieces.front()->name);
        t->addPiece(p);
        scene->addTexture(new DrawSlot{t});
        added.push_back(t);
    }
    play(120);
    scene->deleteTexture(added[2]);
    play(60);
    // Moved, as the editor moves a texture.
    added[4]->setX(added[4]->x - 40);
    play(60);
    expectSameFrames();
}

// In one frame a slot empties while a moving texture crosses a still one on
// the same layer: the still slots that end the list stand at the same places
// of the list as before, but they are other textures.
TEST_F(SceneryCacheTest, ASlotEmptyingWhileATextureCrossesTheStillOnesAtTheEnd)
{
    steps.where = "a slot emptied while a texture crossed a still one";
    game.nextArea = "101.lvl";
    game.setState(GameState::LOAD_AREA);
    cycle();
    cycle();
    Scene* scene = Scene::instance();
    const std::map<int32_t, Texture*> textures = scene->textureMap();
    ASSERT_FALSE(textures.empty());
    const Texture* model = textures.begin()->second;
    ASSERT_FALSE(model->pieces.empty());
    const auto make = [&](int y, bool still) {
        Texture* t = new Texture();
        t->setLevelOwned(still);
        t->setPosition(300, y);
        t->setLayer(9);
        TexturePiece* p = new TexturePiece();
        p->setName(model->pieces.front()->name);
        t->addPiece(p);
        return t;
    };
    // In draw order: a still one, two that move, then two still ones that
    // end the list.
    Texture* first = make(100, true);
    Texture* emptied = make(120, false);
    Texture* crossing = make(140, false);
    Texture* crossed = make(160, true);
    Texture* last = make(200, true);
    std::vector<DrawSlot*> slots;
    for (Texture* t : {first, emptied, crossing, crossed, last}) {
        slots.push_back(new DrawSlot{t});
        scene->addTexture(slots.back());
    }
    cycle();
    cycle();
    slots[1]->show(nullptr);
    crossing->setY(170);
    cycle();
    cycle();
    expectSameFrames();
    for (DrawSlot* slot : slots) {
        scene->removeTexture(slot);
        delete slot;
    }
    for (Texture* t : {first, emptied, crossing, crossed, last})
        delete t;
}

TEST_F(SceneryCacheTest, CreditsTitleSaveSlotsAndWorldMapDrawTheSameFrames)
{
    steps.where = "screens";
    game.setState(GameState::CREDITS);
    for (int t = 0; t < 700; ++t) {
        if (t % 60 == 59)
            cycle({KEY_ENTER});
        else if (t > 450 && t % 20 == 10)
            cycle({t % 40 == 10 ? KEY_RIGHT : KEY_DOWN});
        else
            cycle();
    }
    EXPECT_NE(game.state, GameState::CREDITS);
    expectSameFrames();
}

TEST_F(SceneryCacheTest, EditorFramesStayTheSameWhileTheSceneryChanges)
{
    for (const std::string& area : shippedAreas()) {
        steps.where = "editor " + area;
        editorSession(area);
    }
    expectSameFrames();
}

// The editor's still scenery holds every slot; it is drawn again when a
// texture it draws changes, not while nothing happens, nor while the mouse
// only moves its cursor or a key changes nothing. While a mode places a
// piece that follows the mouse, each move of the mouse moves the piece, and
// the piece shows where the mouse is.
TEST_F(SceneryCacheTest, TheEditorDrawsItsSceneryAgainOnlyWhenItChanges)
{
    steps.compare = false;
    ASSERT_TRUE(enterEditorWith("101.lvl"));
    Scene* scene = Scene::instance();
    LevelEditor* editor = LevelEditor::instance();
    cycle();
    cycle();
    const uint64_t standing = scene->sceneryCacheBuilds();
    for (int t = 0; t < 10; ++t)
        cycle();
    EXPECT_EQ(scene->sceneryCacheBuilds(), standing) << "a frame where nothing happened drew the scenery again";
    for (int t = 0; t < 5; ++t) {
        mouse.x = 100 + 3 * t;
        cycle();
    }
    EXPECT_EQ(scene->sceneryCacheBuilds(), standing) << "the mouse only moved its cursor";
    cycle({KEY_DOWN});
    cycle();
    EXPECT_EQ(scene->sceneryCacheBuilds(), standing) << "a key that changed no texture";

    // Texture mode's add mode: a click anchors a new texture whose piece then
    // follows the mouse, without a button held.
    editor->setMode(EditorModeId::TEXTURES);
    cycle({KEY_SPACE});
    mouse.left = true;
    cycle();
    mouse.left = false;
    cycle();
    cycle();
    ASSERT_TRUE(editor->placing());
    steps.compare = true;
    steps.where = "a piece following the mouse";
    const uint64_t placing = scene->sceneryCacheBuilds();
    for (int t = 0; t < 5; ++t) {
        mouse.x = 200 + 9 * t;
        mouse.y = 150 + 4 * t;
        cycle();
    }
    EXPECT_EQ(scene->sceneryCacheBuilds(), placing + 5) << "the mouse moved the piece being placed";
    expectSameFrames();
    editor->exit();
}

TEST_F(SceneryCacheTest, WhatADrawnUpdateLeftUnderTheSceneryStaysUnderIt)
{
    // A frame drawn during an update (the load state's first picture) is
    // still in the back buffer when the loop draws its frame over it.
    steps.where = "drawn under";
    game.nextArea = "101.lvl";
    game.setState(GameState::LOAD_AREA);
    cycle();
    Scene* scene = Scene::instance();
    for (int t = 0; t < 5; ++t) {
        scene->clearBackBuffer();
        rectfill(scene->backBuffer(), 0, 100 + t, 639, 160, 7);
        putpixel(scene->backBuffer(), 320, 479, 9);
        steps.drawFrame(game);
    }
    expectSameFrames();
}

class ScreenCopyTest : public SceneryCacheTest {
protected:
    void SetUp() override
    {
        screenOut = createCheckedScene(target);
        ASSERT_NE(screenOut, nullptr);
        SceneryCacheTest::SetUp();
        steps.compare = false;
    }
    void TearDown() override
    {
        SceneryCacheTest::TearDown();
        Scene::destroy();
        destroy_bitmap(target);
    }

    BITMAP* target = nullptr;
    CheckedScreen* screenOut = nullptr;
};

// Play on every area (the dialogue box, the rain, the sprites, restarts), the
// screens from the credits to the world map, and the editor while its scenery
// changes: the screen always holds the frame shown, and play copies much less
// than whole frames.
TEST_F(ScreenCopyTest, TheScreenHoldsEveryFrameShown)
{
    for (const std::string& area : shippedAreas()) {
        screenOut->where = area;
        game.nextArea = area;
        game.setState(GameState::LOAD_AREA);
        play(320);
    }
    const uint64_t playPixels = screenOut->pixelsCopied();
    const int playShows = screenOut->shows;
    screenOut->where = "screens";
    game.setState(GameState::CREDITS);
    for (int t = 0; t < 700; ++t)
        cycle(t % 60 == 59              ? std::initializer_list<int>{KEY_ENTER}
              : t > 450 && t % 20 == 10 ? std::initializer_list<int>{KEY_RIGHT}
                                        : std::initializer_list<int>{});
    for (const std::string& area : {std::string("101.lvl"), std::string("202.lvl")}) {
        screenOut->where = "editor " + area;
        editorSession(area);
    }
    EXPECT_EQ(screenOut->mismatches, 0) << "first difference: " << screenOut->firstMismatch;
    // Play copies well under whole frames.
    EXPECT_LT(playPixels, static_cast<uint64_t>(playShows) * 640 * 480 / 2);
}

// The dialogue box, its page typed, stays the same while its tiles stand
// (two ticks in three): its rows are not copied to the screen again, with the
// rain moving under it too (202).
TEST_F(ScreenCopyTest, TheDialogueBoxStaysOnTheFrameWhileItsTilesStand)
{
    // 202's sprites, moving, take about 100 rows a show of their own.
    const struct {
        const char* area;
        uint64_t pixelsAtMost;
    } cases[] = {{"101.lvl", 10 * 130 * 640}, {"202.lvl", 30 * 130 * 640}};
    for (const auto& [area, pixelsAtMost] : cases) {
        game.nextArea = area;
        game.setState(GameState::LOAD_AREA);
        DialoguePanel* box = DialoguePanel::instance();
        ASSERT_TRUE(box);
        cycle(); // the area loaded, its box open
        for (int t = 0; t < 2000 && !box->pageTyped; ++t)
            cycle();
        ASSERT_TRUE(box->visible && box->pageTyped) << area;
        const uint64_t pixels = screenOut->pixelsCopied();
        for (int t = 0; t < 30; ++t)
            cycle();
        // Each tick in three moves the tiles: about 100 rows of the box copied
        // (and with rain, the rows of each streak that moved).
        EXPECT_LT(screenOut->pixelsCopied() - pixels, pixelsAtMost) << area;
        EXPECT_EQ(screenOut->mismatches, 0) << area << ": first difference: " << screenOut->firstMismatch;
    }
}

// A frame the screen already shows is not copied again.
TEST_F(ScreenCopyTest, AFrameAlreadyShownIsNotCopiedAgain)
{
    for (const std::string& area : {std::string("101.lvl"), std::string("202.lvl")}) {
        game.nextArea = area;
        game.setState(GameState::LOAD_AREA);
        play(40);
        const uint64_t pixels = screenOut->pixelsCopied();
        Scene::instance()->show();
        EXPECT_EQ(screenOut->pixelsCopied(), pixels) << area;
    }
    game.setState(GameState::CREDITS);
    cycle();
    const uint64_t pixels = screenOut->pixelsCopied();
    Scene::instance()->show();
    EXPECT_EQ(screenOut->pixelsCopied(), pixels);
    EXPECT_EQ(screenOut->mismatches, 0) << "first difference: " << screenOut->firstMismatch;
}

// The same session run twice from the same start, with the frame's caches on
// (the still scenery, the dialogue box, the editor's overlays) and off: the
// frames shown are the same, one by one.
class CachedAndUncachedRuns : public ScreenCopyTest {
protected:
    // The first `from` frames (what came before the session) are not compared.
    void expectSameRuns(const std::string& what, const std::function<void()>& session, size_t from = 0)
    {
        std::vector<uint64_t> runs[2];
        for (int cached = 1; cached >= 0; --cached) {
            Scene::instance()->setFrameCaches(cached != 0);
            seedGameRandom(1);
            screenOut->frames.clear();
            screenOut->recording = true;
            session();
            screenOut->recording = false;
            runs[cached] = screenOut->frames;
        }
        Scene::instance()->setFrameCaches(true);
        ASSERT_GT(runs[1].size(), 100u) << what;
        ASSERT_EQ(runs[1].size(), runs[0].size()) << what;
        const auto first = std::mismatch(runs[1].begin() + from, runs[1].end(), runs[0].begin() + from);
        EXPECT_TRUE(first.first == runs[1].end())
            << what << ": frame " << (first.first - runs[1].begin()) << " of " << runs[1].size() << " differs";
    }
};

TEST_F(CachedAndUncachedRuns, EveryShippedAreaInPlay)
{
    for (const std::string& area : shippedAreas())
        expectSameRuns(area, [&] {
            game.nextArea = area;
            game.setState(GameState::LOAD_AREA);
            play(320);
        });
}

TEST_F(CachedAndUncachedRuns, TheEditorWhileTheSceneryChanges)
{
    for (const std::string& area : {std::string("101.lvl"), std::string("202.lvl"), std::string("test_01.lvl")})
        expectSameRuns(
            "editor " + area, [&] { editorSession(area); }, 2);
}

} // namespace
