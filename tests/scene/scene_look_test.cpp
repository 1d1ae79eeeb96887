// SceneLook on its own, apart from the Scene that holds one: what it takes
// from a datafile it is lent, and which of its calls count as a change of the
// look.

#include <gtest/gtest.h>

#include <allegro.h>

#include <functional>
#include <string>

#include "runtime/scene/scene.h"
#include "runtime/scene/scene_look.h"
#include "support/scene_datafile.h"

namespace {

// The look here stands alone: nothing in this test makes a Scene, and every answer comes from the
// look and the datafile it was lent.
TEST(SceneLookTest, ALookOfItsOwnTakesEverythingFromItsDatafileWithoutTheScene)
{
    ASSERT_EQ(Scene::instance(), nullptr);
    MemoryDatafile df;
    df.bitmap("PIC", 2, 2, 5);
    RGB* pal = df.palette("PAL", 0, 0, 63);
    df.font("FONT");
    DATAFILE* data = df.data();

    SceneLook look;
    // Before anything is attached, the look answers with black_palette and Allegro's own font.
    EXPECT_EQ(look.palette(), black_palette);
    EXPECT_EQ(look.textFont(), ::font);
    look.attach(data, "mem");
    EXPECT_EQ(look.datafile(), data);
    EXPECT_EQ(look.datafileName(), "mem");
    // The three objects are PIC, PAL and FONT, and the lookup ignores case, so "pic" finds the
    // bitmap at index 0.
    EXPECT_EQ(look.count(), 3);
    EXPECT_EQ(look.indexByName("pic", DAT_BITMAP), 0);
    EXPECT_EQ(look.bitmapAt(0), static_cast<BITMAP*>(data[0].dat));
    EXPECT_EQ(look.paletteAt(0), nullptr) << "a bitmap is no palette";
    EXPECT_TRUE(look.setPaletteByName("pal"));
    EXPECT_EQ(look.palette(), pal);
    EXPECT_EQ(look.colour(static_cast<int>(Colour::BLUE)), 0) << "every entry is blue, index 0 wins";
    EXPECT_TRUE(look.setFontByName("FONT"));
    EXPECT_EQ(look.textFont(), ::font);
    EXPECT_EQ(Scene::instance(), nullptr);

    // Lent, the datafile outlives the look's end; the palette inside it falls back.
    look.unload();
    EXPECT_EQ(look.datafile(), nullptr);
    // After unload, count() is 0 and palette() falls back to black_palette, because the palette
    // set above lived in the datafile.
    EXPECT_EQ(look.count(), 0);
    EXPECT_EQ(look.palette(), black_palette);
    // font() is null once unloaded, while textFont() still answers with Allegro's font when no
    // font is set, as it did at the start.
    EXPECT_EQ(look.font(), nullptr);
    EXPECT_EQ(look.datafileName(), "mem") << "the name last asked for";
}

TEST(SceneLookTest, EveryChangeOfDatafilePaletteOrFontAdvancesTheRevisionAndNothingElse)
{
    MemoryDatafile df;
    df.bitmap("PIC", 2, 2, 5);
    df.palette("PAL", 63, 0, 0);
    df.font("FONT");
    DATAFILE* data = df.data();
    // The default palette shifted by one entry, so it differs from both PAL and black_palette.
    PALETTE other;
    for (int i = 0; i < PAL_SIZE; ++i)
        other[i] = default_palette[(i + 1) % PAL_SIZE];

    // The steps run in order on one look, so each result depends on the steps before it: FONT
    // already set gives ::font, so setting ::font again is no change.
    SceneLook look;
    const struct {
        const char* what;
        std::function<void()> call;
        bool changes;
        bool newDatafile;
    } steps[] = {
        {"datafile attached", [&] { look.attach(data, "mem"); }, true, true},
        {"the same name loaded", [&] { look.load("mem"); }, false, false},
        {"objects read",
         [&] {
             (void)look.bitmapAt(0);
             (void)look.bitmapNameMap();
             (void)look.indexByName("PAL", DAT_PALETTE);
         },
         false, false},
        {"palette by name", [&] { look.setPaletteByName("PAL"); }, true, false},
        {"no palette of that name: the table matched again", [&] { look.setPaletteByName("NONE"); }, true, false},
        {"another palette", [&] { look.setPalette(other); }, true, false},
        {"font by name", [&] { look.setFontByName("FONT"); }, true, false},
        {"the same font", [&] { look.setFont(::font); }, false, false},
        {"no font of that name", [&] { look.setFontByName("NONE"); }, false, false},
        {"the font back to Allegro's", [&] { look.setFont(nullptr); }, true, false},
        {"datafile unloaded", [&] { look.unload(); }, true, true},
        {"unloaded again", [&] { look.unload(); }, false, false},
    };
    for (const auto& step : steps) {
        // revision() moves on any change of the look, while generation() moves only when a
        // datafile is attached or unloaded.
        const uint64_t before = look.revision();
        const uint32_t generation = look.generation();
        step.call();
        EXPECT_EQ(look.revision() != before, step.changes) << step.what;
        EXPECT_EQ(look.generation() != generation, step.newDatafile) << step.what;
    }
}

} // namespace
