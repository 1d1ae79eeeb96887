#include <gtest/gtest.h>

#include <string>

#include "runtime/core/flag_manager.h"
#include "runtime/core/save_slots.h"
#include "support/test_env.h"

// An area by world and number has one place in the slot file, world by world:
// written by the slots on their own and read back by the game's manager
// under its completed[world - 1][area - 1].
TEST(SaveSlotsAlone, AnAreaHasItsPlaceInTheSlotFile)
{
    const struct {
        int world, area;
        std::size_t place;
    } cases[] = {{1, 1, 0}, {1, 11, 10}, {2, 1, 11}, {4, 7, 39}, {6, 11, 65}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place);
        ScratchDir dir;
        SaveSlots slots;
        slots.selectSlot(2);
        EXPECT_EQ(slots.selectedFile(), "game_2.sav");
        slots.setAreaCompleted(c.world, c.area, true);
        ASSERT_TRUE(slots.writeProgress());
        const std::string text = dir.read("cfg/game_2.sav");
        ASSERT_EQ(text.size(), static_cast<std::size_t>(SAVE_FILE_LENGTH));
        EXPECT_EQ(text.find('T'), c.place);
        EXPECT_EQ(text.rfind('T'), c.place);
        EXPECT_EQ(slots.slotPercent(2), 1);

        FlagManager manager;
        manager.selectSlot(2);
        ASSERT_TRUE(manager.loadProgress());
        for (int w = 1; w <= WORLD_COUNT; ++w)
            for (int a = 1; a <= AREAS_PER_WORLD; ++a)
                EXPECT_EQ(manager.completed[w - 1][a - 1], w == c.world && a == c.area) << w << "/" << a;
    }
}

// A world or area number out of 1..6 or 1..11 names no area: never finished,
// and setting it changes no neighbour (area 12 of world 1 is not area 1 of
// world 2).
TEST(SaveSlotsAlone, NumbersOutsideTheWorldsNameNoArea)
{
    SaveSlots slots;
    for (int w = 1; w <= WORLD_COUNT; ++w)
        for (int a = 1; a <= AREAS_PER_WORLD; ++a)
            slots.setAreaCompleted(w, a, true);
    const int outside[][2] = {{0, 1}, {7, 1}, {1, 0}, {1, 12}, {2, 0}, {6, 12}, {-1, -1}};
    for (const auto& n : outside) {
        SCOPED_TRACE(std::to_string(n[0]) + "/" + std::to_string(n[1]));
        slots.setAreaCompleted(n[0], n[1], false);
        EXPECT_FALSE(slots.isAreaCompleted(n[0], n[1]));
    }
    for (int w = 1; w <= WORLD_COUNT; ++w)
        EXPECT_TRUE(slots.isWorldCompleted(w)) << w;
}

// Each set of slots keeps its own selection and its own failure to tell.
TEST(SaveSlotsAlone, ASelectionAndAFailureBelongToTheirOwnSlots)
{
    ScratchDir dir;
    SaveSlots chosen, unchosen;
    chosen.selectSlot(1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(unchosen.writeProgress());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot save the progress to cfg/"), std::string::npos);
    EXPECT_TRUE(chosen.writeProgress());
    std::string why;
    EXPECT_FALSE(chosen.takeProgressFailure(why));
    EXPECT_TRUE(unchosen.takeProgressFailure(why));
    EXPECT_EQ(why, "no save slot was chosen");
    EXPECT_EQ(unchosen.selectedFile(), "");
    EXPECT_TRUE(dir.exists("cfg/game_1.sav"));
}
