#pragma once

#include <cstddef>
#include <vector>

class Texture;

// A heap cell in the Scene's draw list. The list holds slots rather than
// textures, so an owner (an animation, an animated texture, the editor) can
// change what its slot shows without touching the list. `texture` may be null:
// such a slot draws nothing and sorts after every slot that has a texture.
struct DrawSlot {
    Texture* texture = nullptr;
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
