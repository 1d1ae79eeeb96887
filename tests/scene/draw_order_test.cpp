// The draw list's order after a frame: whatever moved, the slots stand as a
// stable sort by the draw order puts them, ties kept in list order.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"

namespace {

class DrawOrderTest : public ::testing::Test {
protected:
    void SetUp() override { scene = Scene::createHeadless(); }
    void TearDown() override
    {
        // The slots are the test's own: out of the list before they go.
        std::vector<DrawSlot*> own;
        for (const std::unique_ptr<DrawSlot>& slot : slots)
            own.push_back(slot.get());
        scene->removeTextures(own);
        Scene::destroy();
    }

    // A few layers, rows and columns, so that many slots tie.
    void randomise(Texture& t)
    {
        t.setLayer(static_cast<int32_t>(random() % 3));
        t.setY(static_cast<int32_t>(random() % 4));
        t.setX(static_cast<int32_t>(random() % 4));
        t.setType(random() % 4 == 0 ? TextureType::PRIORITY : TextureType::NORMAL);
    }

    // Sorts as the frame does and compares with a stable sort of the list.
    void expectStableOrder(const std::string& what)
    {
        std::vector<DrawSlot*> expected = scene->drawList();
        std::stable_sort(expected.begin(), expected.end(), Scene::drawsBefore);
        scene->sortDrawList();
        ASSERT_EQ(scene->drawList(), expected) << what;
    }

    Scene* scene = nullptr;
    std::mt19937 random{31};
    std::vector<std::unique_ptr<Texture>> textures;
    std::vector<std::unique_ptr<DrawSlot>> slots;
};

TEST_F(DrawOrderTest, AfterAnyChangeTheListIsInStableSortOrder)
{
    const int n = 300;
    for (int i = 0; i < n; ++i) {
        slots.push_back(std::make_unique<DrawSlot>());
        // Some slots show nothing; they sort last.
        if (i % 17 != 0) {
            textures.push_back(std::make_unique<Texture>());
            randomise(*textures.back());
            slots.back()->show(textures.back().get());
        }
        scene->addTexture(slots.back().get());
    }
    expectStableOrder("first sort");
    // How many textures change between two frames: none, one (a sprite that
    // moved), a few, and most of them (the whole list sorted again).
    const int changes[] = {0, 1, 1, 2, 3, 5, 8, 20, 40, 100, 300};
    for (int round = 0; round < 200; ++round) {
        const int count = changes[round % (sizeof changes / sizeof changes[0])];
        for (int c = 0; c < count; ++c) {
            if (random() % 5 == 0) {
                // A slot that shows another texture, or none.
                DrawSlot* s = slots[random() % slots.size()].get();
                s->show(random() % 6 == 0 ? nullptr : textures[random() % textures.size()].get());
            } else {
                randomise(*textures[random() % textures.size()]);
            }
        }
        expectStableOrder("round " + std::to_string(round) + ", " + std::to_string(count) + " changed");
    }
}

TEST_F(DrawOrderTest, OneSlotMovedToEitherEndOfTheList)
{
    for (int i = 0; i < 50; ++i) {
        textures.push_back(std::make_unique<Texture>());
        textures.back()->setLayer(1);
        textures.back()->setY(i / 5);
        textures.back()->setX(i % 5);
        textures.back()->setType(TextureType::NORMAL);
        slots.push_back(std::make_unique<DrawSlot>());
        slots.back()->show(textures.back().get());
        scene->addTexture(slots.back().get());
    }
    expectStableOrder("sorted already");
    const int moves[][2] = {{0, 99}, {49, -1}, {25, -1}, {25, 99}, {0, 4}, {49, 5}};
    for (const auto& m : moves) {
        Texture& t = *textures[static_cast<size_t>(m[0])];
        t.setY(m[1]);
        expectStableOrder("texture " + std::to_string(m[0]) + " to row " + std::to_string(m[1]));
    }
}

} // namespace
