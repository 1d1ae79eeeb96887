#pragma once

#include <allegro.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <unordered_set>
#include <vector>

#include "runtime/core/revision.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/texture.h"

// The area's scenery as the frame draws it: the draw list, slots in draw
// order, and the animated textures, each showing its frame in a slot of the
// list. The level textures (those of the area file, levelOwned) are the
// list's own, with their slots, and so are the animated textures; every
// other slot belongs to whoever put it in (a sprite, an animation, the
// editor). The Scene holds the one list the frame draws; an animated texture
// puts its slot into that one.
class DrawList {
public:
    DrawList() = default;
    // Ends what clearAll ends.
    ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // The slots, in draw order as of the last sort; each slot once.
    const std::vector<DrawSlot*>& slots() const { return slots_; }
    const std::vector<AnimatedTexture*>& animatedTextures() const { return animatedTextures_; }

    // The draw order: by layer, then y; at the same layer and y the textures
    // not of the priority type come first, by x. Slots without a texture last.
    static bool drawsBefore(const DrawSlot* a, const DrawSlot* b);
    // Puts the slots in draw order as a stable sort does.
    void sort();

    // Puts the slot at the end of the list, a level texture without an id
    // given the smallest free one; false for null or a slot listed already.
    bool addTexture(DrawSlot* slot);
    // Takes the slot out of the list (nothing when it is not listed).
    void removeTexture(DrawSlot* slot);
    // removeTexture of each, in one pass over the list.
    void removeTextures(const std::vector<DrawSlot*>& slots);
    // Takes the slot showing level texture t out and deletes both.
    void deleteTexture(Texture* t);
    // The level texture of that id; null if none.
    Texture* findTexture(int id) const;
    int32_t nextFreeTextureId() const;
    std::map<int32_t, Texture*> textureMap() const;

    // Takes the animated texture in (the list owns it from now).
    void addAnimatedTexture(AnimatedTexture* a);
    void deleteAnimatedTexture(AnimatedTexture* a);
    AnimatedTexture* findAnimatedTexture(int id) const;
    int32_t nextFreeAnimatedTextureId() const;
    std::map<int32_t, AnimatedTexture*> animatedTextureMap() const;

    // Empties the list; the level textures with their slots and the
    // animated textures are deleted, every other slot is only let go.
    void clearAll();

    // The area-file section's textures and animated textures, after its
    // rain word: read and added, with the free ids in file order, until the
    // counts are read, the stream fails or the area's limits are reached.
    void load(std::istream& in, DATAFILE* datafile);
    // The same part of the section; false when the stream fails or a texture
    // or record would not read back.
    bool save(std::ostream& out, int indent) const;

    // Advanced whenever anything the list draws may have changed: a slot
    // added or removed, a slot given another texture, any texture changed,
    // an animated texture added, removed, moved or put in another layer.
    uint64_t revision() const
    {
        return latestOf(
            {revision_.value(), Texture::lastChange(), DrawSlot::lastChange(), AnimatedTexture::lastChange()});
    }

private:
    // drawsBefore's order read once from a slot, so that a sort of many slots
    // reads each slot's texture once, not at every comparison: a slot
    // without a texture sorts last; the priority type's x does not order it.
    struct DrawKey {
        int32_t none, layer, y, priority, x;
        bool operator<(const DrawKey& o) const;
    };
    struct SortEntry {
        DrawKey key;
        DrawSlot* slot;
        size_t at; // its place before the sort, which breaks ties
    };
    static DrawKey keyOf(const DrawSlot* slot);

    std::vector<DrawSlot*> slots_;
    std::vector<AnimatedTexture*> animatedTextures_;
    // The slots of the list, for telling at once whether one is listed.
    std::unordered_set<const DrawSlot*> listed_;
    // sort's room, kept from frame to frame.
    std::vector<SortEntry> sortEntries_;
    Revision revision_;
};
