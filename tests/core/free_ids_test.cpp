#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "runtime/core/free_ids.h"

namespace {

int32_t same(int32_t id) { return id; }

struct Case {
    std::vector<int32_t> held;
    std::vector<int32_t> handedOut; // what FreeIds gives, in turn
};

// Ids left by deletions are handed out first, smallest first; ids below 1
// (the hero's 0, an unset -1) and ids held twice change nothing.
TEST(FreeIds, SmallestFreeIdFromOneUpAfterDeletions)
{
    const Case cases[] = {
        {{}, {1, 2, 3}},
        {{1, 2, 4}, {3, 5, 6}},
        {{2, 4, 6}, {1, 3, 5, 7}},
        {{-1, 0, 3, 3, 1}, {2, 4, 5}},
        {{7}, {1, 2, 3, 4, 5, 6, 8}},
        {{1000000}, {1, 2}},
        {{5, 4, 3, 2, 1}, {6, 7}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(smallestFreeId(c.held, same), c.handedOut.front());
        FreeIds ids(c.held, same);
        std::vector<int32_t> got;
        for (size_t i = 0; i < c.handedOut.size(); ++i)
            got.push_back(ids.take());
        EXPECT_EQ(got, c.handedOut);
    }
}

// The map made at once is the map made by assigning the entries in turn,
// the later of equal ids winning, for any order and any doubles.
TEST(FreeIds, IdMapIsTheMapOfTheEntriesAssignedInTurn)
{
    std::mt19937 random(5);
    int objects[64];
    for (int round = 0; round < 200; ++round) {
        std::vector<std::pair<int32_t, int*>> entries;
        std::map<int32_t, int*> expected;
        const int n = static_cast<int>(random() % 60);
        for (int i = 0; i < n; ++i) {
            const int32_t id = static_cast<int32_t>(random() % 20) - 2;
            entries.emplace_back(id, &objects[i]);
            expected[id] = &objects[i];
        }
        EXPECT_EQ(idMapOf(entries), expected) << "round " << round;
    }
}

} // namespace
