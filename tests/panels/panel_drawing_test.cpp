// The still drawings the screens and panels keep: drawn again exactly when
// what they show changes, and put on the frame as Allegro would draw them.

#include <gtest/gtest.h>

#include <allegro.h>

#include <string>

#include "runtime/panels/panel_drawing.h"
#include "runtime/scene/scene.h"
#include "support/bitmap_compare.h"
#include "support/look_changes.h"
#include "support/scene_datafile.h"

namespace {

// Each test gets a headless scene with the default palette. TearDown detaches any datafile from
// the scene before destroying the scene.
class PanelDrawingTest : public testing::Test {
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

TEST_F(PanelDrawingTest, KeptStillIsDrawnAgainOnlyWhenItsOwnersRevisionOrTheLookMovesOn)
{
    MemoryDatafile datafile;
    // A 12 by 9 picture with a filled circle of colour 77, so it has both drawn pixels and pixels
    // that are not the circle.
    BITMAP* picture = datafile.bitmap("A_PICTURE", 12, 9, 0);
    circlefill(picture, 6, 4, 4, 77);
    DATAFILE* data = datafile.data();
    scene->attachDatafile(data, "game.dat");

    KeptStill still;
    // state is what the drawing shows. stateRevision is advanced whenever state changes, and its
    // value handed to draw is what tells the kept drawing that it is out of date.
    int state = 3;
    Revision stateRevision;
    // Every paint with the caches on (a build with the frame check paints
    // again, the plain way, to compare); those for the kept drawing.
    int paints = 0, keptPaints = 0;
    const auto paint = [&](BITMAP* b) {
        // Counts only paints made while the caches are on. The state number and the picture's x
        // (100 + state) both depend on state, so a new state moves pixels.
        paints += scene->frameCaches() ? 1 : 0;
        textout_centre_ex(b, scene->textFont(), std::to_string(state).c_str(), 320, 200, scene->colour(17), -1);
        textout_centre_ex(b, scene->textFont(), "words", 319, 230, scene->colour(0), -1);
        drawPicture(b, picture, 100 + state, 50);
    };
    BITMAP* back = scene->backBuffer();
    // under holds noise that is put back before each draw. allegro keeps the result drawn with the
    // caches off, for comparison.
    BITMAP* under = create_bitmap_ex(8, back->w, back->h);
    BITMAP* allegro = create_bitmap_ex(8, back->w, back->h);
    fillNoise(under, 3);
    // One frame drawn with the caches off, then kept; "" when the same.
    const auto frame = [&]() -> std::string {
        // Each frame draws over the same noise twice: first with the caches off as the reference,
        // then with them on, counting only the second draw's paints.
        blit(under, back, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(false);
        still.draw(back, {stateRevision.value()}, paint);
        blit(back, allegro, 0, 0, 0, 0, back->w, back->h);
        blit(under, back, 0, 0, 0, 0, back->w, back->h);
        scene->setFrameCaches(true);
        const int before = paints;
        still.draw(back, {stateRevision.value()}, paint);
        keptPaints += paints - before;
        return firstDifference(allegro, back);
    };

    // The first frame has nothing kept yet, so it must paint.
    EXPECT_EQ(frame(), "");
    EXPECT_GT(keptPaints, 0);
    int kept = keptPaints;
    // With no new revision and no look change, three more frames must not paint at all.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(frame(), "");
    EXPECT_EQ(keptPaints, kept) << "nothing told: the kept drawing is only put on the frame";

    SceneLookChanges look(scene);
    ASSERT_TRUE(look.ready());
    // A change of the shown state, with a revision step, is put first among the scene's own look
    // changes.
    look.changes.insert(look.changes.begin(), {"state", [&] {
                                                   state = 12;
                                                   stateRevision.advance();
                                               }});
    // Each change must cause a repaint on the next frame, which still matches Allegro, and no
    // repaint on the frame after it.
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
}

TEST_F(PanelDrawingTest, RowWrittenCirclesBoxesAndPicturesAreAllegros)
{
    // Each drawn over noise with the caches off (Allegro) and on, also cut
    // by a clipping rectangle and at the bitmap's edges.
    BITMAP* picture = create_bitmap_ex(8, 23, 17);
    // The picture is noise with every third row (0, 3, ..., 15 of 17) set to 0, so masked drawing
    // must skip those rows.
    fillNoise(picture, 9);
    for (int y = 0; y < picture->h; y += 3)
        for (int x = 0; x < picture->w; ++x)
            picture->line[y][x] = 0; // see-through rows
    struct Case {
        const char* what;
        std::function<void(BITMAP*)> draw;
    };
    const Case cases[] = {
        {"circles",
         [](BITMAP* b) {
             // The radii include 0, and the centres lie past both side edges. For example x -5
             // gives y -2 + r (integer division truncates toward zero), and x 637 with r 16
             // reaches x 653.
             for (int r : {0, 1, 3, 4, 6, 7, 8, 10, 16})
                 for (int x : {-5, 2, 100, 321, 637})
                     drawCircle(b, x, x / 2 + r, r, 40 + r);
         }},
        {"boxes",
         [](BITMAP* b) {
             // These boxes run along and past the bitmap's edges. One starts at x -4.
             fillBox(b, 0, 0, 640, 8, 5);
             fillBox(b, 632, 8, 640, 480, 6);
             fillBox(b, 30, 40, 20, 10, 7); // corners in either order
             fillBox(b, -4, 300, 3, 500, 8);
         }},
        {"a fill with boxes over it",
         [](BITMAP* b) {
             // After a fill in colour 3, the boxes include one wholly off to the right (x 700 to
             // 800), one with no height (y 2 to 2), one with its y corners reversed, and a colour
             // above 255 (0x10c).
             fillThenBoxes(b, 3,
                           {{0, 0, 640, 8, 5},
                            {0, 0, 8, 480, 6},
                            {632, 8, 640, 480, 6},
                            {30, 40, 20, 10, 7},
                            {-4, 300, 3, 500, 8},
                            {0, 476, 640, 480, 9},
                            {700, 10, 800, 20, 10},
                            {5, 2, 600, 2, 11},
                            {100, 470, 120, 300, 0x10c}});
         }},
        {"pictures",
         [&](BITMAP* b) {
             // x -10 gives y -10 / 3 - 5 = -8, off the top-left. x 630 runs past the right edge.
             for (int x : {-10, 0, 200, 630})
                 drawPicture(b, picture, x, x / 3 - 5);
         }},
    };
    BITMAP* back = scene->backBuffer();
    BITMAP* allegro = create_bitmap_ex(8, back->w, back->h);
    for (const Case& c : cases) {
        for (bool clipped : {false, true}) {
            if (clipped)
                set_clip_rect(back, 3, 20, 600, 300);
            // The same noise seed is used both times, so the drawing is the only difference
            // between the two results.
            fillNoise(back, 4);
            scene->setFrameCaches(false);
            c.draw(back);
            blit(back, allegro, 0, 0, 0, 0, back->w, back->h);
            fillNoise(back, 4);
            scene->setFrameCaches(true);
            c.draw(back);
            EXPECT_EQ(firstDifference(allegro, back), "") << c.what << (clipped ? ", clipped" : "");
            // The full clip is put back for the next pass and the next case.
            set_clip_rect(back, 0, 0, back->w - 1, back->h - 1);
        }
    }
    destroy_bitmap(allegro);
    destroy_bitmap(picture);
}

} // namespace
