// The still drawings the screens and panels keep: drawn again exactly when
// what they show changes, and put on the frame as Allegro would draw them.

#include <gtest/gtest.h>

#include <allegro.h>

#include <string>

#include "runtime/panels/panel_drawing.h"
#include "runtime/scene/scene.h"
#include "support/bitmap_compare.h"
#include "support/look_changes.h"

namespace {

class KeptStillTest : public testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
    }
    void TearDown() override
    {
        scene->attachDatafile(nullptr, "");
        Scene::destroy();
    }
    Scene* scene = nullptr;
};

TEST_F(KeptStillTest, DrawnAgainOnlyWhenItsStateDatafileFontOrColoursChange)
{
    BITMAP* picture = create_bitmap_ex(8, 12, 9);
    clear_to_color(picture, 0);
    circlefill(picture, 6, 4, 4, 77);
    DATAFILE_PROPERTY props[2] = {{const_cast<char*>("A_PICTURE"), DAT_NAME}, {nullptr, DAT_END}};
    DATAFILE data[2] = {{picture, DAT_BITMAP, 0, props}, {nullptr, DAT_END, 0, nullptr}};
    scene->attachDatafile(data, "game.dat");

    KeptStill still({0, 17});
    int state = 3;
    int paints = 0, keptPaints = 0; // every paint; those for the kept drawing
    const auto paint = [&](BITMAP* b) {
        ++paints;
        textout_centre_ex(b, scene->textFont(), std::to_string(state).c_str(), 320, 200, scene->colour(17), -1);
        textout_centre_ex(b, scene->textFont(), "words", 319, 230, scene->colour(0), -1);
        drawPicture(b, picture, 100 + state, 50);
    };
    BITMAP* back = scene->backBuffer;
    BITMAP* under = create_bitmap_ex(8, back->w, back->h);
    BITMAP* allegro = create_bitmap_ex(8, back->w, back->h);
    fillNoise(under, 3);
    // One frame drawn with the caches off, then kept; "" when the same.
    const auto frame = [&]() -> std::string {
        blit(under, back, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(false);
        still.draw(back, {state}, paint);
        blit(back, allegro, 0, 0, 0, 0, back->w, back->h);
        blit(under, back, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(true);
        const int before = paints;
        still.draw(back, {state}, paint);
        keptPaints += paints - before;
        return firstDifference(allegro, back);
    };

    EXPECT_EQ(frame(), "");
    EXPECT_GT(keptPaints, 0);
    int kept = keptPaints;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), "");
    EXPECT_EQ(keptPaints, kept) << "nothing told: the kept drawing is only put on the frame";

    SceneLookChanges look(scene);
    ASSERT_TRUE(look.ready());
    look.changes.insert(look.changes.begin(), {"state", [&] { state = 12; }});
    for (const auto& c : look.changes) {
        kept = keptPaints;
        c.make();
        EXPECT_EQ(frame(), "") << c.what;
        EXPECT_GT(keptPaints, kept) << c.what;
        kept = keptPaints;
        EXPECT_EQ(frame(), "") << c.what;
        EXPECT_EQ(keptPaints, kept) << c.what;
    }
    destroy_bitmap(under);
    destroy_bitmap(allegro);
    destroy_bitmap(picture);
}

} // namespace
