// The editor's kept frame (the scenery, the overlays and the mode's outlines
// and selection) learns of every change to what it reads from the revisions
// of the owners of it. Each case changes one thing through its owner between
// two frames, with no key pressed and the mouse standing still, after the
// frame has been kept: every frame must be the one drawn without the caches,
// and the change must show. A change whose revision step were missing would
// leave the old frame on the screen.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "editor/ani_texture_mode.h"
#include "editor/level_editor.h"
#include "editor/sprite_mode.h"
#include "editor/texture_mode.h"
#include "runtime/game/game.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_factory.h"
#include "runtime/world/sprite_manager.h"
#include "support/bitmap_compare.h"
#include "support/compare_steps.h"
#include "support/editor_forms.h"
#include "support/loop_cycle.h"
#include "support/editor_on_area.h"
#include "support/shipped_world.h"

namespace {

class EditorRevisionsTest : public EditorOnAreaTest {
protected:
    void SetUp() override
    {
        EditorOnAreaTest::SetUp();
        if (HasFatalFailure())
            return;
        mouse.x = 7;
        mouse.y = 300;
    }
    void TearDown() override
    {
        if (frame)
            destroy_bitmap(frame);
        EditorOnAreaTest::TearDown();
    }

    // The frame last shown, into `frame`.
    void takeFrame()
    {
        BITMAP* back = Scene::instance()->backBuffer();
        if (!frame)
            frame = create_bitmap_ex(8, back->w, back->h);
        blit(back, frame, 0, 0, 0, 0, back->w, back->h);
    }
    std::string differenceFromFrame() const { return firstDifference(frame, Scene::instance()->backBuffer()); }

    static Sprite* listed(size_t i)
    {
        SpriteManager* sprites = SpriteManager::instance();
        return i < sprites->sprites.size() ? sprites->sprites[i] : nullptr;
    }

    BITMAP* frame = nullptr;
};

// A texture of one piece of the first texture's picture, at (x, y).
Texture* textureLikeTheFirst(int x, int y)
{
    Scene* scene = Scene::instance();
    const std::map<int32_t, Texture*> textures = scene->textureMap();
    if (textures.empty() || textures.begin()->second->pieces.empty())
        return nullptr;
    const Texture* first = textures.begin()->second;
    Texture* t = new Texture();
    t->setLevelOwned(true);
    t->setId(scene->nextFreeTextureId());
    t->setX(x);
    t->setY(y);
    t->setLayer(first->layer);
    TexturePiece* p = new TexturePiece();
    p->setName(first->pieces.front()->name, scene->datafile());
    t->addPiece(p);
    return t;
}

TEST_F(EditorRevisionsTest, EveryChangeThroughItsOwnerShowsOnTheNextFrame)
{
    struct Case {
        const char* what;
        int modeKey;
        std::function<void()> before; // done before the frame is kept
        std::function<void()> change;
    };
    SpriteManager* manager = SpriteManager::instance();
    ASSERT_GE(manager->sprites.size(), 2u);
    SpriteMode* sprites = SpriteMode::instance();
    TextureMode* textures = TextureMode::instance();
    AniTextureMode* aniTextures = AniTextureMode::instance();
    Sprite* made = nullptr;
    const std::vector<Case> cases = {
        // The editor's overlay switches.
        {"the grid shown", KEY_1, [] {}, [&] { editor->setShowGrid(true); }},
        {"the sprite boxes hidden", KEY_1, [] {}, [&] { editor->setShowSpriteBoxes(false); }},
        {"the cell kinds hidden", KEY_1, [] {}, [&] { editor->setShowCollision(false); }},
        // The grid's cells.
        {"a cell's kind", KEY_1, [] {},
         [] {
             AreaGrid* grid = AreaGrid::instance();
             const int kind = grid->cellType(3, 20) == static_cast<int>(CellType::DOOR) ? 1 : 4;
             grid->setCellType(3, 20, kind);
         }},
        {"the grid cleared", KEY_1, [] {}, [] { AreaGrid::instance()->clear(); }},
        // The sprites' placements and the list.
        {"a sprite's start cell", KEY_1, [] {},
         [] { listed(0)->setStart(listed(0)->startCol + 3, listed(0)->startRow + 2); }},
        {"a sprite's size", KEY_1, [] {}, [] { listed(0)->setSize(listed(0)->width + 2, listed(0)->height); }},
        {"a sprite's id taken by another", KEY_1, [] {}, [] { listed(0)->setId(listed(1)->id); }},
        {"the hero gone", KEY_1, [] {}, [] { Hero::destroy(); }},
        {"a hero made", KEY_1, [] { Hero::destroy(); }, [] { Hero::create(); }},
        {"a sprite made before listed", KEY_1,
         [&] {
             made = makeSprite("SLIDEBLOCK");
             ASSERT_NE(made, nullptr);
             made->setStart(25, 20);
             made->setId(manager->nextFreeId()); // add then gives it none
         },
         [&] { manager->add(made); }},
        // The sprite mode's selection and add record.
        {"a sprite selected", KEY_1, [&] { sprites->setCursor(5, 5); }, [&] { sprites->setSelectedId(0); }},
        {"the add mode", KEY_1,
         [&] {
             sprites->addRecord.x = sprites->addRecord.y = 6;
             sprites->addRecordChanged();
         },
         [&] { sprites->setAddMode(true); }},
        {"the add record's cell", KEY_1,
         [&] {
             sprites->setAddMode(true);
             sprites->addRecord.x = sprites->addRecord.y = 6;
             sprites->addRecordChanged();
         },
         [&] {
             sprites->addRecord.x = 12;
             sprites->addRecordChanged();
         }},
        // The texture mode's overlay, selection, layer and copy of the map.
        {"the texture outlines hidden", KEY_2, [] {}, [&] { textures->setShowOverlay(false); }},
        {"a texture selected", KEY_2, [] {}, [&] { textures->setSelectedId(textures->textures.begin()->first); }},
        {"the layer drawn up to", KEY_2, [&] { textures->setAddMode(true); }, [&] { textures->setLayer(0); }},
        {"the texture mode entered again", KEY_2,
         [] {
             Texture* t = textureLikeTheFirst(300, 200);
             ASSERT_NE(t, nullptr);
             Scene::instance()->addTexture(new DrawSlot{t});
         },
         [&] { textures->enter(); }},
        // The animated-texture mode's selection and copy of the map.
        {"an animated texture selected", KEY_3, [] {},
         [&] { aniTextures->setSelectedId(aniTextures->aniTextures.begin()->first); }},
        {"the animated-texture mode entered again", KEY_3,
         [&] {
             // Added to the Scene behind the mode: its outline shows only
             // once the mode looks at the list again.
             Texture* t = textureLikeTheFirst(0, 0);
             ASSERT_NE(t, nullptr);
             AnimatedTexture* a = new AnimatedTexture();
             a->addFrame(t, 10);
             a->id = 900;
             a->setPosition(420, 260);
             a->applyPosition();
             Scene::instance()->addAnimatedTexture(a);
         },
         [&] { aniTextures->enter(); }},
        // What the Scene owns.
        {"the palette", KEY_1, [] {}, [] { Scene::instance()->setPalette(default_palette); }},
        {"a texture moved", KEY_1, [] {},
         [] {
             Texture* t = Scene::instance()->textureMap().begin()->second;
             t->setX(t->x + 30);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        steps.where = c.what;
        prompt.name = "101.lvl";
        cycle({KEY_F2});
        ASSERT_EQ(editor->fileName, "101.lvl");
        cycle({c.modeKey});
        if (c.modeKey == KEY_3) {
            ASSERT_FALSE(aniTextures->aniTextures.empty());
        }
        if (c.modeKey == KEY_2) {
            ASSERT_FALSE(textures->textures.empty());
        }
        // (A case's own ASSERT stops the case there, not only its lambda.)
        ASSERT_NO_FATAL_FAILURE(c.before());
        still(3);
        const uint64_t builds = editor->stillFrameBuilds();
        still(2);
        ASSERT_EQ(editor->stillFrameBuilds(), builds) << "the frame is kept before the change";
        takeFrame();
        const int mismatches = steps.mismatches;
        ASSERT_NO_FATAL_FAILURE(c.change());
        still(3);
        EXPECT_NE(differenceFromFrame(), "") << "the change shows";
        EXPECT_EQ(steps.mismatches, mismatches) << "first difference in " << steps.firstMismatch;
        if (!Hero::instance())
            Hero::create();
    }
}

// What the mouse carries follows it on the kept frame, drawn once a frame as
// the game draws it: a texture being built in the texture mode, an animated
// texture loaded in its mode. Where the mouse goes, the frame changes.
TEST_F(EditorRevisionsTest, WhatTheMouseCarriesFollowsItOnEveryFrame)
{
    const struct {
        const char* what;
        std::function<void()> pickUp;
    } cases[] = {
        {"a texture's piece",
         [&] {
             cycle({KEY_2});
             cycle({KEY_SPACE});
             mouse.left = true;
             cycle();
             mouse.left = false;
             cycle();
         }},
        {"an animated texture",
         [&] {
             cycle({KEY_3});
             prompt.name = "torch.txa";
             cycle({KEY_F4});
         }},
    };
    steps.compare = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompt.name = "101.lvl";
        cycle({KEY_F2});
        mouse.x = 200;
        mouse.y = 300;
        c.pickUp();
        ASSERT_TRUE(editor->placing());
        still(3);
        for (int i = 1; i <= 6; ++i) {
            takeFrame();
            mouse.x = 200 + 23 * i;
            mouse.y = 300 - 17 * i;
            cycle();
            // Beside the cursor, which is drawn anew on every frame anyway.
            BITMAP* back = Scene::instance()->backBuffer();
            bool changed = false;
            for (int y = mouse.y + 3; y < mouse.y + 8; ++y)
                for (int x = mouse.x + 3; x < mouse.x + 8; ++x)
                    changed = changed || getpixel(back, x, y) != getpixel(frame, x, y);
            EXPECT_TRUE(changed) << "step " << i;
        }
    }
}

// An animated texture dragged with SHIFT leaves where it stood, on frames
// drawn once each as the game draws them.
TEST_F(EditorRevisionsTest, ADraggedAnimatedTextureLeavesWhereItStood)
{
    steps.compare = false;
    cycle({KEY_3});
    AniTextureMode* aniTextures = AniTextureMode::instance();
    ASSERT_FALSE(aniTextures->aniTextures.empty());
    // One that plays: the Scene places the frames of those only.
    AnimatedTexture* a = nullptr;
    for (const auto& entry : aniTextures->aniTextures)
        if (!a && entry.second->playing && !entry.second->finished && entry.second->currentFrame)
            a = entry.second;
    ASSERT_NE(a, nullptr);
    const PixelRect r = a->bounds();
    ASSERT_GT(r.width, 4);
    ASSERT_GT(r.height, 4);
    const int cx = r.x + r.width / 2, cy = r.y + r.height / 2;
    // The frame before, with the mouse away from it.
    mouse.x = cx < 320 ? 630 : 10;
    mouse.y = cy < 240 ? 400 : 60;
    still(3);
    takeFrame();
    mouse.x = cx;
    mouse.y = cy;
    cycle();
    key[KEY_LSHIFT] = 1;
    mouse.left = true;
    cycle();  // selects and grabs it
    still(3); // held still: the frame is kept again before the drag
    for (int i = 1; i <= 6; ++i) {
        mouse.x = cx + (cx > 320 ? -25 : 25) * i;
        mouse.y = cy + (cy > 240 ? -20 : 20) * i;
        cycle();
    }
    mouse.left = false;
    key[KEY_LSHIFT] = 0;
    still(3);
    ASSERT_NE(a->x, r.x) << "the drag moved it";
    BITMAP* back = Scene::instance()->backBuffer();
    bool changed = false;
    for (int y = cy - 2; y <= cy + 2; ++y)
        for (int x = cx - 2; x <= cx + 2; ++x)
            changed = changed || getpixel(back, x, y) != getpixel(frame, x, y);
    EXPECT_TRUE(changed) << "it still shows where it stood";
}

} // namespace
