// DrawList on its own, apart from the Scene: how slots go into the list and
// out of it, and that only a call that changes the list moves its revision.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "runtime/scene/draw_list.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/texture.h"

namespace {

// The steps run in order on one list, so each step starts from the slots the step before left;
// each names what the call answers, the slots after it, and whether the revision must differ from
// its value before the call.
TEST(DrawListTest, SlotsGoInAndOutOnceAndOnlyAChangeMovesTheRevision)
{
    Texture ta, tb;
    // empty shows no texture and still goes in, so a slot is listed whatever it shows; never is
    // never added, so taking it out must leave both the slots and the revision as they were.
    DrawSlot a{&ta}, b{&tb}, empty, never;
    // own and ownSlot are on the heap and marked as the level's; the checks after the loop expect
    // own to get id 1, while ta, never marked, keeps -1.
    Texture* own = new Texture();
    own->setLevelOwned(true);
    DrawSlot* ownSlot = new DrawSlot{own};
    DrawList list;

    using Slots = std::vector<DrawSlot*>;
    const struct {
        const char* what;
        std::function<bool()> call; // what an add answers; true for the others
        bool answer;
        Slots after;
        // Only whether the revision moved is checked, not by how much.
        bool changes;
    } steps[] = {
        {"a added", [&] { return list.addTexture(&a); }, true, {&a}, true},
        {"a again", [&] { return list.addTexture(&a); }, false, {&a}, false},
        {"no slot", [&] { return list.addTexture(nullptr); }, false, {&a}, false},
        {"a level texture", [&] { return list.addTexture(ownSlot); }, true, {&a, ownSlot}, true},
        {"b and an empty slot",
         [&] { return list.addTexture(&b) && list.addTexture(&empty); },
         true,
         {&a, ownSlot, &b, &empty},
         true},
        {"a slot never listed taken out",
         [&] {
             // removeTexture answers nothing, so the step answers true and is judged by the slots
             // and the revision alone.
             list.removeTexture(&never);
             return true;
         },
         true,
         {&a, ownSlot, &b, &empty},
         false},
        {"b taken out",
         [&] {
             list.removeTexture(&b);
             return true;
         },
         true,
         {&a, ownSlot, &empty},
         true},
        {"b added back, at the end", [&] { return list.addTexture(&b); }, true, {&a, ownSlot, &empty, &b}, true},
        {"several taken out, twice named, with unlisted ones",
         [&] {
             // empty is named twice and null and never are mixed in: only a and empty leave, and
             // ownSlot and b keep their order.
             list.removeTextures({&empty, nullptr, &a, &never, &empty});
             return true;
         },
         true,
         {ownSlot, &b},
         true},
        {"none of them listed",
         [&] {
             list.removeTextures({&a, nullptr, &never});
             return true;
         },
         true,
         {ownSlot, &b},
         false},
        {"a texture not of the level is not deleted",
         [&] {
             // tb is not the level's, so nothing is expected to change, not even the revision.
             list.deleteTexture(&tb);
             return true;
         },
         true,
         {ownSlot, &b},
         false},
    };
    for (const auto& step : steps) {
        // Read again for each step, so a step is judged only by its own call.
        const uint64_t before = list.revision();
        EXPECT_EQ(step.call(), step.answer) << step.what;
        EXPECT_EQ(list.slots(), step.after) << step.what;
        EXPECT_EQ(list.revision() != before, step.changes) << step.what;
    }
    EXPECT_EQ(own->id, 1) << "the first free id";
    // The id given to own is the key findTexture looks it up by.
    EXPECT_EQ(list.findTexture(1), own);
    EXPECT_EQ(ta.id, -1) << "a texture not of the level gets no id";
    // The list's end deletes the level texture with its slot and lets b go.
}

} // namespace
