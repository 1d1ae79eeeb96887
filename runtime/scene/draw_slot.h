#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"

class Texture;

// A heap cell in the Scene's draw list. The list holds slots rather than
// textures, so an owner (an animation, an animated texture, the editor) can
// change what its slot shows without touching the list. `texture` may be null:
// such a slot draws nothing and sorts after every slot that has a texture.
//
// Slots are made with new and ended with delete as usual, but their memory
// comes from blocks of slots side by side: every frame reads every slot in
// draw order, and a large area's slots scattered over the heap, among its
// sprites and textures, would each be a wait for memory (and for the page
// table). Packed, fifty thousand slots take 400 KiB. Slots are made and
// ended on the game's one thread only: the blocks take no lock. (Builds with
// the address sanitizer take each slot from the heap, so that it still sees
// a slot used after its delete.)
struct DrawSlot final {
    DrawSlot() = default;
    explicit DrawSlot(Texture* t) : texture(t) {}

    // What the slot shows; set through show.
    ReadOnly<Texture*, DrawSlot> texture;
    // The slot shows t from now on (null: nothing).
    void show(Texture* t)
    {
        if (texture.get() != t) {
            texture = t;
            changes_.advance();
        }
    }
    // Advanced whenever any slot is given another texture to show.
    static uint64_t lastChange() { return changes_.value(); }

    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

private:
    inline static Revision changes_;
};

// A loop over the draw list reads each slot and its texture in list order,
// which is seldom the order they lie in memory: a large area's would wait
// for memory at every step. The slot a few steps ahead, and the texture of
// one nearer (its slot asked for earlier), are asked for before they are
// needed. (Always put in place: a call that only asks for memory looks to
// the compiler like one that does nothing, and it would be dropped.)
__attribute__((always_inline)) inline void fetchSlotsAhead(const std::vector<DrawSlot*>& list, size_t i)
{
    constexpr size_t kSlotsAhead = 16, kTexturesAhead = 8;
    if (i + kSlotsAhead < list.size())
        __builtin_prefetch(list[i + kSlotsAhead]);
    if (i + kTexturesAhead < list.size())
        if (const DrawSlot* slot = list[i + kTexturesAhead])
            __builtin_prefetch(slot->texture);
}
