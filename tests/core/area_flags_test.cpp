#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <string>

#include "runtime/core/area_flags.h"
#include "runtime/core/flag_manager.h"

// The initial flags take the checked numbers the flags do: a number outside
// 0..99 is no flag, never set, and restoring writes only the flags there are.
TEST(AreaFlags, InitialFlagsTakeOnlyFlagNumbers)
{
    AreaFlags area;
    for (int n : {-1, 100, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(n);
        area.setInitialFlag(n, true);
        EXPECT_FALSE(area.initialFlag(n));
    }
    area.setInitialFlag(0, true);
    area.setInitialFlag(99, true);
    area.setFlag(50, true);
    area.restoreFlags();
    for (int n = 0; n < FLAG_COUNT; ++n)
        EXPECT_EQ(area.flag(n), n == 0 || n == 99) << n;
}

// An area's flags and triggers need no manager: read, run and written on
// their own, with the manager in use left as it was.
TEST(AreaFlags, ASectionReadsRunsAndSavesWithoutTheManager)
{
    std::string section = "FLAGS= T";
    for (int i = 1; i < FLAG_COUNT; ++i)
        section += " F";
    section += "\nTRIGGER_COUNT= 2 [ 2 T ] <--- WEAK 1 [ 1 T ] [ 1 T ] <--- STRONG 1 [ 0 T ]";
    FlagManager* manager = FlagManager::create();
    AreaFlags area;
    std::istringstream in(section);
    area.load(in);
    ASSERT_EQ(area.triggers().size(), 2u);
    area.evaluateTriggers(-1);
    EXPECT_TRUE(area.flag(0) && area.flag(1) && area.flag(2));
    EXPECT_FALSE(area.initialFlag(1)) << "triggers change the flags, not their initial values";

    std::ostringstream out;
    EXPECT_TRUE(area.save(out, 0));
    AreaFlags back;
    std::istringstream again(out.str());
    back.load(again);
    std::ostringstream twice;
    EXPECT_TRUE(back.save(twice, 0));
    EXPECT_EQ(twice.str(), out.str());

    EXPECT_TRUE(manager->triggers.empty());
    for (int n = 0; n < FLAG_COUNT; ++n)
        EXPECT_FALSE(manager->flags[n] || manager->initialFlags[n]) << n;
    FlagManager::destroy();
}
