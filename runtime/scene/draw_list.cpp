#include "runtime/scene/draw_list.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>
#include <tuple>
#include <unordered_set>

#include "runtime/core/area_limits.h"
#include "runtime/core/free_ids.h"
#include "runtime/core/text_io.h"

namespace {

// The id a slot's texture holds among the level textures; 0 (never an id)
// for a slot that holds none.
int32_t levelTextureId(const DrawSlot* slot)
{
    return slot && slot->texture && slot->texture->levelOwned ? slot->texture->id.get() : 0;
}

int32_t aniTextureId(const AnimatedTexture* a) { return a->id; }

void writeIndent(std::ostream& out, int times)
{
    for (int i = 0; i < times; ++i)
        out << "    ";
}

} // namespace

DrawList::~DrawList() { clearAll(); }

// ------------------------------------------------------------------- order

bool DrawList::drawsBefore(const DrawSlot* a, const DrawSlot* b) { return keyOf(a) < keyOf(b); }

bool DrawList::DrawKey::operator<(const DrawKey& o) const
{
    return std::tie(none, layer, y, priority, x) < std::tie(o.none, o.layer, o.y, o.priority, o.x);
}

DrawList::DrawKey DrawList::keyOf(const DrawSlot* slot)
{
    const Texture* t = slot ? slot->texture.get() : nullptr;
    if (!t)
        return {1, 0, 0, 0, 0};
    const bool priority = t->type == TextureType::PRIORITY;
    return {0, t->layer, t->y, priority ? 1 : 0, priority ? 0 : t->x.get()};
}

void DrawList::sort()
{
    // Usually the list is sorted, or a few slots stand out of place (a sprite
    // that moved, an animated texture showing another frame). Those few are
    // taken out, sorted and merged back; with each slot's place in the list
    // breaking ties, that gives exactly the order of a stable sort, in one
    // pass over the list rather than a sort of all of it. Out of order, every
    // slot's key is read once first, so that nothing after it reads the
    // slots again.
    const size_t n = slots_.size();
    bool sorted = true;
    for (size_t i = 1; i < n && sorted; ++i) {
        fetchSlotsAhead(slots_, i);
        sorted = !drawsBefore(slots_[i], slots_[i - 1]);
    }
    if (sorted)
        return;
    std::vector<SortEntry>& entries = sortEntries_;
    entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        fetchSlotsAhead(slots_, i);
        entries[i] = {keyOf(slots_[i]), slots_[i], i};
    }
    auto before = [](const SortEntry& a, const SortEntry& b) {
        if (a.key < b.key)
            return true;
        if (b.key < a.key)
            return false;
        return a.at < b.at;
    };
    std::vector<SortEntry> kept, moved;
    kept.reserve(n);
    for (const SortEntry& e : entries) {
        if (kept.empty() || !(e.key < kept.back().key)) {
            kept.push_back(e);
            continue;
        }
        // Either this slot or the last one kept is out of place: the one
        // kept last goes when this one still follows the one before it.
        if (kept.size() >= 2 && !(e.key < kept[kept.size() - 2].key)) {
            moved.push_back(kept.back());
            kept.back() = e;
        } else {
            moved.push_back(e);
        }
        if (moved.size() > n / 8 + 16) {
            // Much has changed: a sort of the whole list is as quick.
            std::sort(entries.begin(), entries.end(), before);
            for (size_t i = 0; i < n; ++i)
                slots_[i] = entries[i].slot;
            return;
        }
    }
    std::sort(moved.begin(), moved.end(), before);
    size_t out = 0, k = 0, m = 0;
    while (k < kept.size() || m < moved.size()) {
        const bool takeMoved = k == kept.size() || (m < moved.size() && before(moved[m], kept[k]));
        slots_[out++] = takeMoved ? moved[m++].slot : kept[k++].slot;
    }
}

// ---------------------------------------------------------------- textures

bool DrawList::addTexture(DrawSlot* slot)
{
    if (!slot || listed_.count(slot))
        return false;
    if (slot->texture && slot->texture->levelOwned && slot->texture->id == -1)
        slot->texture->setId(nextFreeTextureId());
    slots_.push_back(slot);
    listed_.insert(slot);
    revision_.advance();
    return true;
}

void DrawList::removeTexture(DrawSlot* slot)
{
    if (!listed_.erase(slot))
        return;
    slots_.erase(std::find(slots_.begin(), slots_.end(), slot));
    revision_.advance();
}

void DrawList::removeTextures(const std::vector<DrawSlot*>& slots)
{
    std::unordered_set<const DrawSlot*> doomed;
    for (const DrawSlot* slot : slots)
        if (slot && listed_.erase(slot))
            doomed.insert(slot);
    if (doomed.empty())
        return;
    size_t kept = 0;
    for (size_t i = 0; i < slots_.size(); ++i) {
        DrawSlot* slot = slots_[i];
        if (slot && doomed.erase(slot))
            continue;
        slots_[kept++] = slot;
    }
    slots_.resize(kept);
    revision_.advance();
}

void DrawList::deleteTexture(Texture* t)
{
    if (!t)
        return;
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        DrawSlot* slot = *it;
        if (slot && slot->texture == t && t->levelOwned) {
            slots_.erase(it);
            revision_.advance();
            listed_.erase(slot);
            delete t;
            delete slot;
            return;
        }
    }
}

Texture* DrawList::findTexture(int id) const
{
    for (DrawSlot* slot : slots_)
        if (slot && slot->texture && slot->texture->levelOwned && slot->texture->id == id)
            return slot->texture;
    return nullptr;
}

int32_t DrawList::nextFreeTextureId() const { return smallestFreeId(slots_, levelTextureId); }

std::map<int32_t, Texture*> DrawList::textureMap() const
{
    std::vector<std::pair<int32_t, Texture*>> entries;
    entries.reserve(slots_.size());
    for (DrawSlot* slot : slots_)
        if (slot && slot->texture && slot->texture->levelOwned)
            entries.emplace_back(slot->texture->id, slot->texture);
    return idMapOf(std::move(entries));
}

// ------------------------------------------------------- animated textures

void DrawList::addAnimatedTexture(AnimatedTexture* a)
{
    if (!a)
        return;
    animatedTextures_.push_back(a);
    revision_.advance();
}

void DrawList::deleteAnimatedTexture(AnimatedTexture* a)
{
    auto it = std::find(animatedTextures_.begin(), animatedTextures_.end(), a);
    if (it == animatedTextures_.end())
        return;
    animatedTextures_.erase(it);
    delete a;
    revision_.advance();
}

AnimatedTexture* DrawList::findAnimatedTexture(int id) const
{
    for (AnimatedTexture* a : animatedTextures_)
        if (a->id == id)
            return a;
    return nullptr;
}

int32_t DrawList::nextFreeAnimatedTextureId() const { return smallestFreeId(animatedTextures_, aniTextureId); }

std::map<int32_t, AnimatedTexture*> DrawList::animatedTextureMap() const
{
    std::vector<std::pair<int32_t, AnimatedTexture*>> entries;
    entries.reserve(animatedTextures_.size());
    for (AnimatedTexture* a : animatedTextures_)
        entries.emplace_back(a->id, a);
    return idMapOf(std::move(entries));
}

void DrawList::clearAll()
{
    // The lists are emptied first: an animated texture taking its slot out
    // of the draw list then finds it empty, instead of searching all of it.
    // The animated textures go last, as their slots (still in `slots`) go
    // with them.
    revision_.advance();
    std::vector<AnimatedTexture*> anis;
    anis.swap(animatedTextures_);
    std::vector<DrawSlot*> slots;
    slots.swap(slots_);
    listed_.clear();
    // A texture shown by two slots is deleted once: sorted, the doubles
    // stand side by side.
    std::vector<Texture*> owned;
    owned.reserve(slots.size());
    for (size_t i = 0; i < slots.size(); ++i) {
        fetchSlotsAhead(slots, i);
        DrawSlot* slot = slots[i];
        if (!slot || !slot->texture || !slot->texture->levelOwned)
            continue;
        owned.push_back(slot->texture);
        delete slot;
    }
    std::sort(owned.begin(), owned.end());
    owned.erase(std::unique(owned.begin(), owned.end()), owned.end());
    for (Texture* t : owned)
        delete t;
    for (AnimatedTexture* a : anis)
        delete a;
}

// ------------------------------------------------------------ area section

void DrawList::load(std::istream& in, DATAFILE* datafile)
{
    std::string word;
    textio::readWord(in, word); // "TEXTURECOUNT="
    int count = 0;
    textio::readInt(in, count);
    // The textures read get the free ids in file order, as addTexture would
    // give them one by one.
    FreeIds textureIds(slots_, levelTextureId);
    for (int i = 0; i < count && in && arealimits::countOne(in, arealimits::Thing::TEXTURES); ++i) {
        int tx = 0, ty = 0;
        textio::readInt(in, tx);
        textio::readInt(in, ty);
        Texture* t = new Texture();
        t->load(in, datafile);
        if (!in) {
            delete t;
            break;
        }
        t->setLevelOwned(true);
        t->setX(tx);
        t->setY(ty);
        t->setId(textureIds.take());
        addTexture(new DrawSlot{t});
    }
    textio::readWord(in, word); // "ANI_COUNT="
    int aniCount = 0;
    textio::readInt(in, aniCount);
    FreeIds aniIds(animatedTextures_, aniTextureId);
    for (int i = 0; i < aniCount && in && arealimits::countOne(in, arealimits::Thing::ANIMATED_TEXTURES); ++i) {
        AnimatedTexture* a = new AnimatedTexture();
        a->load(in, datafile);
        if (!in) {
            delete a;
            break;
        }
        a->id = aniIds.take();
        addAnimatedTexture(a);
    }
}

bool DrawList::save(std::ostream& out, int indent) const
{
    bool ok = true;
    int levelCount = 0;
    for (DrawSlot* slot : slots_)
        if (slot && slot->texture && slot->texture->levelOwned)
            ++levelCount;
    out << "TEXTURECOUNT= " << levelCount;
    for (DrawSlot* slot : slots_) {
        if (!slot || !slot->texture || !slot->texture->levelOwned)
            continue;
        const Texture* t = slot->texture;
        out << "\n";
        writeIndent(out, indent);
        out << t->x << " " << t->y << " ";
        ok = t->save(out, indent) && ok;
    }
    out << "\n\nANI_COUNT= " << animatedTextures_.size() << "\n";
    for (const AnimatedTexture* a : animatedTextures_) {
        writeIndent(out, indent);
        ok = a->save(out, indent) && ok;
    }
    return ok && !out.fail();
}
