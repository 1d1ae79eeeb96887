// An area of 20,000 things (sprites, textures, the pieces of one texture,
// animated textures) loaded, played for a few ticks, edited through each of
// the editor's modes (pick, delete, add) and saved: it reads back as it was
// written, and the ids the editor hands out follow the rule after deletions.
// Not timed: it keeps the large case among what every run does.

#include <gtest/gtest.h>

#include <allegro.h>

#include <deque>
#include <fstream>
#include <sstream>
#include <string>

#include "editor/level_editor.h"
#include "ipc/ipc_packet.h"
#include "runtime/game/game.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "support/editor_forms.h"
#include "support/large_area.h"
#include "support/shipped_world.h"

namespace {

constexpr int kSprites = 3000, kTextures = 6000, kPieces = 6000, kAniTextures = 5000;
// What 101.lvl has of each.
constexpr int kShippedSprites = 3, kShippedTextures = 4, kShippedAniTextures = 5;

// The file prompts answer with the names queued, the sprite form with a
// slide block, the message box with OK.
class LargeAreaForms : public NoForms {
public:
    bool inputString(ipc::InputStringRecord& record) override
    {
        if (names.empty())
            return false;
        ipc::writeText(record.text, names.front());
        names.pop_front();
        return true;
    }
    bool showMessageBox(const std::string&, const std::string&, std::int32_t) override { return true; }
    bool editSprite(ipc::SpriteRecord& record) override
    {
        record.type = static_cast<std::int32_t>(SpriteType::SLIDEBLOCK);
        ipc::writeText(record.graphicsName, "slide.ani");
        return true;
    }
    std::deque<std::string> names;
};

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int levelTextureCount()
{
    int n = 0;
    for (const DrawSlot* slot : Scene::instance()->drawList())
        n += slot && slot->texture && slot->texture->levelOwned ? 1 : 0;
    return n;
}

class LargeAreaTest : public ShippedWorldTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startWorld(forms));
        std::string area = fileText("data/101.lvl");
        ASSERT_FALSE(area.empty());
        const std::string torch = fileText("data/torch.txa");
        area = largeArea(area, LargeAreaKind::SPRITES, kSprites);
        area = largeArea(area, LargeAreaKind::TEXTURES, kTextures);
        area = largeArea(area, LargeAreaKind::PIECES, kPieces);
        area = largeArea(area, LargeAreaKind::ANI_TEXTURES, kAniTextures, torch);
        ASSERT_FALSE(area.empty());
        std::ofstream("data/large.lvl", std::ios::binary) << area;
    }

    void tick(std::initializer_list<int> keys = {})
    {
        game.pollMouse();
        tickGame(game, keys);
        game.draw();
    }
    // The mouse at the pixel, its left button pressed for one tick.
    void clickAt(int x, int y)
    {
        mouse.x = x;
        mouse.y = y;
        mouse.left = true;
        tick();
        mouse.left = false;
        tick();
    }

    LargeAreaForms forms;
};

TEST_F(LargeAreaTest, LoadsPlaysEditsAndSavesTwentyThousandThings)
{
    // Play.
    game.resetWorld();
    game.nextArea = "large.lvl";
    ASSERT_TRUE(game.loadArea());
    EXPECT_EQ(SpriteManager::instance()->sprites.size(), static_cast<size_t>(kShippedSprites + kSprites));
    EXPECT_EQ(levelTextureCount(), kShippedTextures + kTextures + 1);
    EXPECT_EQ(Scene::instance()->animatedTextures().size(), static_cast<size_t>(kShippedAniTextures + kAniTextures));
    game.setState(GameState::PLAY);
    for (int i = 0; i < 5; ++i)
        tick({KEY_RIGHT});
    EXPECT_EQ(game.state, GameState::PLAY);

    // Into the editor with the area.
    game.setState(GameState::CREDITS);
    tick();
    tick({KEY_F5});
    ASSERT_EQ(game.state, GameState::EDITOR_START);
    tick();
    forms.names.push_back("large.lvl");
    tick({KEY_L});
    ASSERT_EQ(game.state, GameState::EDITOR);
    tick();
    SpriteManager* sprites = SpriteManager::instance();
    Scene* scene = Scene::instance();

    // Sprite mode: the first added sprite (id 4, at cell 0, 0) picked and
    // deleted; a new one takes its id.
    ASSERT_EQ(LevelEditor::instance()->mode, EditorModeId::SPRITES);
    ASSERT_NE(sprites->findById(4), nullptr);
    clickAt(AreaGrid::cellToPixelX(0) + 5, AreaGrid::cellToPixelY(0) + 5);
    tick({KEY_DEL});
    EXPECT_EQ(sprites->findById(4), nullptr);
    EXPECT_EQ(sprites->sprites.size(), static_cast<size_t>(kShippedSprites + kSprites - 1));
    tick({KEY_SPACE});
    tick({KEY_E});
    clickAt(AreaGrid::cellToPixelX(3) + 5, AreaGrid::cellToPixelY(20) + 5);
    tick({KEY_ENTER});
    ASSERT_EQ(sprites->sprites.size(), static_cast<size_t>(kShippedSprites + kSprites));
    EXPECT_EQ(sprites->sprites.back()->id, 4) << "the smallest free id";
    EXPECT_EQ(sprites->sprites.back()->startCol, 3);

    // Texture mode: the first added texture (id 5, at 0, 0) picked and deleted.
    tick({KEY_2});
    ASSERT_EQ(LevelEditor::instance()->mode, EditorModeId::TEXTURES);
    ASSERT_NE(scene->findTexture(5), nullptr);
    clickAt(1, 1);
    tick({KEY_DEL});
    EXPECT_EQ(scene->findTexture(5), nullptr);
    EXPECT_EQ(levelTextureCount(), kShippedTextures + kTextures);
    EXPECT_EQ(scene->nextFreeTextureId(), 5);

    // Animated-texture mode: the first added one (id 6, at 0, 0) picked and
    // deleted; one loaded from torch.txa takes its id and is placed.
    tick({KEY_3});
    ASSERT_EQ(LevelEditor::instance()->mode, EditorModeId::ANI_TEXTURES);
    ASSERT_NE(scene->findAnimatedTexture(6), nullptr);
    clickAt(1, 1);
    tick({KEY_DEL});
    EXPECT_EQ(scene->findAnimatedTexture(6), nullptr);
    forms.names.push_back("torch.txa");
    mouse.x = 300;
    mouse.y = 200;
    tick({KEY_F4});
    clickAt(300, 200);
    ASSERT_EQ(scene->animatedTextures().size(), static_cast<size_t>(kShippedAniTextures + kAniTextures));
    EXPECT_EQ(scene->animatedTextures().back()->id, 6);
    EXPECT_EQ(scene->animatedTextures().back()->x, 300);

    // Saved with F3, it reads back to the same area: saved again, the same bytes.
    forms.names.push_back("large_saved.1");
    tick({KEY_F3});
    const std::string saved = fileText("data/large_saved.1");
    ASSERT_FALSE(saved.empty());
    EXPECT_NE(saved.find("    SLIDEBLOCK --> slide.ani 3 20 "), std::string::npos);
    EXPECT_NE(saved.find("@@@@  300 200 0 -1 torch.txa"), std::string::npos) << "on the layer of the one picked";

    game.resetWorld();
    game.nextArea = "large_saved.1";
    ASSERT_TRUE(game.loadArea());
    EXPECT_EQ(SpriteManager::instance()->sprites.size(), static_cast<size_t>(kShippedSprites + kSprites));
    EXPECT_EQ(levelTextureCount(), kShippedTextures + kTextures);
    game.saveName = "large_again.1";
    ASSERT_TRUE(game.saveArea());
    EXPECT_TRUE(fileText("data/large_again.1") == saved) << "the saved area reads back as it was written";
}

} // namespace
