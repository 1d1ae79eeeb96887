#include "runtime/scene/scene.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <set>
#include <tuple>
#include <unordered_set>

#include "runtime/core/free_ids.h"
#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/rain.h"
#include "runtime/scene/scenery_cache.h"
#include "runtime/scene/screen_output.h"
#include "runtime/scene/texture.h"

namespace {

// Drawing a texture reads its list of pieces and the pieces; one step
// further than the slots and textures fetchSlotsAhead asks for, the list of
// a texture asked for earlier, and the first piece of a nearer one.
__attribute__((always_inline)) inline void fetchPiecesAhead(const std::vector<DrawSlot*>& list, size_t i)
{
    constexpr size_t kListsAhead = 4, kPiecesAhead = 2;
    if (i + kListsAhead < list.size())
        if (const DrawSlot* slot = list[i + kListsAhead])
            if (const Texture* texture = slot->texture)
                __builtin_prefetch(texture->pieces.data());
    if (i + kPiecesAhead < list.size())
        if (const DrawSlot* slot = list[i + kPiecesAhead])
            if (const Texture* texture = slot->texture)
                if (!texture->pieces.empty())
                    __builtin_prefetch(texture->pieces.front());
}

Scene* instance_ = nullptr;
const char* const kScreenshotPath = "cfg/screenshot.bmp";

// Slot a goes before slot b.
bool drawsBefore(const DrawSlot* a, const DrawSlot* b)
{
    const Texture* ta = a ? a->texture.get() : nullptr;
    const Texture* tb = b ? b->texture.get() : nullptr;
    if (!ta || !tb)
        return ta && !tb;
    if (ta->layer != tb->layer)
        return ta->layer < tb->layer;
    if (ta->y != tb->y)
        return ta->y < tb->y;
    const bool pa = ta->type == TextureType::PRIORITY;
    const bool pb = tb->type == TextureType::PRIORITY;
    if (pa != pb)
        return pb;
    if (pa)
        return false;
    return ta->x < tb->x;
}

void writeIndent(std::ostream& out, int times)
{
    for (int i = 0; i < times; ++i)
        out << "    ";
}

// A slot the still scenery may stand for: the area's own scenery (nothing
// but the editor changes it, and the editor says so), or any slot where
// nothing moves; within the layer limit.
bool isStill(const DrawSlot* slot, int maxLayer, bool nothingMoves)
{
    return slot && slot->texture && (nothingMoves || slot->texture->levelOwned) &&
           (maxLayer == ALL_LAYERS || slot->texture->layer <= maxLayer);
}

// The clip of bmp is its whole area: the still scenery was drawn that way.
bool clipsNothing(const BITMAP* bmp)
{
    return bmp->clip && bmp->cl == 0 && bmp->ct == 0 && bmp->cr == bmp->w && bmp->cb == bmp->h;
}

} // namespace

// ------------------------------------------------------------------ lifecycle

Scene* Scene::instance() { return instance_; }

Scene* Scene::create()
{
    if (instance_)
        return instance_;
    set_color_depth(8);
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, SCREEN_WIDTH, SCREEN_HEIGHT, 0, 0) != 0) {
        allegro_message("Error setting graphics mode\n%s\n", allegro_error);
        return nullptr;
    }
    instance_ = new Scene(new AllegroScreenOutput());
    return instance_;
}

Scene* Scene::createHeadless(ScreenOutput* output)
{
    if (instance_) {
        delete output;
        return instance_;
    }
    instance_ = new Scene(output ? output : new RecordingScreenOutput());
    return instance_;
}

void Scene::destroy()
{
    if (!instance_)
        return;
    delete instance_;
    instance_ = nullptr;
}

Scene::Scene(ScreenOutput* output)
    : width(SCREEN_WIDTH), height(SCREEN_HEIGHT), rainOn(false), rain(nullptr),
      output_(output ? output : new RecordingScreenOutput()), scenery_(new SceneryCache())
{
    output_->setPalette(black_palette);
    back_ = create_bitmap_ex(8, width, height);
    if (back_)
        clear_to_color(back_, 0);
}

Scene::~Scene()
{
    clearAll();
    scenery_->drop();
    if (back_)
        destroy_bitmap(back_);
    back_ = nullptr;
    look_.unload();
    delete rain;
    rain = nullptr;
}

// ---------------------------------------------------------------------- frame

void Scene::clearBackBuffer() { clearOwed_ = back_ != nullptr; }

void Scene::payOwedClear()
{
    if (clearOwed_)
        clear_to_color(back_, 0);
    clearOwed_ = false;
}

BITMAP* Scene::backBuffer()
{
    payOwedClear();
    return back_;
}

BITMAP* Scene::takeBackBuffer(bool& clearOwed)
{
    clearOwed = clearOwed_;
    clearOwed_ = false;
    return back_;
}

void Scene::fillBackBuffer(int colour)
{
    clearOwed_ = false;
    if (back_)
        clear_to_color(back_, colour);
}

uint64_t Scene::sceneryCacheBuilds() const { return scenery_->builds(); }

void Scene::setFrameCaches(bool on) { cacheOn_ = on; }

size_t Scene::stillSlots(int maxLayer, bool nothingMoves) const
{
    size_t still = 0;
    while (still < drawList.size() && isStill(drawList[still], maxLayer, nothingMoves)) {
        fetchSlotsAhead(drawList, still);
        ++still;
    }
    return still;
}

bool Scene::stillCached(const BITMAP* target) const { return cacheOn_ && isMemory8(target) && clipsNothing(target); }

size_t Scene::drawStillScenery(BITMAP* target, int maxLayer, bool nothingMoves, bool& clearOwed)
{
    const BITMAP* still = nullptr;
    size_t slots = 0;
    if (stillCached(target)) {
        slots = stillSlots(maxLayer, nothingMoves);
        still = scenery_->ready(drawList, slots, datafile(), datafileGeneration(), target->w, target->h);
    }
    if (!still || slots == 0)
        return 0;
    // What the still slots draw over whatever lies there: the cache's pixels
    // but where it holds 0; in place of an owed clear, all of the cache.
    if (clearOwed)
        scenery_->copyTo(target);
    else
        scenery_->putOn(target);
    clearOwed = false;
    return slots;
}

void Scene::draw(int maxLayer, bool nothingMoves) { drawFrame(back_, maxLayer, nothingMoves, clearOwed_); }

void Scene::drawOn(BITMAP* target, int maxLayer, bool nothingMoves)
{
    bool clearOwed = false;
    drawFrame(target, maxLayer, nothingMoves, clearOwed);
}

void Scene::drawFrame(BITMAP* target, int maxLayer, bool nothingMoves, bool& clearOwed)
{
    for (AnimatedTexture* a : animatedTextures)
        a->applyPosition();
    sortDrawList();
    if (!target)
        return;
    const size_t first = drawStillScenery(target, maxLayer, nothingMoves, clearOwed);
    // With nothing more to draw (the slots without a texture sort last) the
    // clear stays owed, for whatever draws next.
    const bool more = (first < drawList.size() && drawList[first] && drawList[first]->texture) || (rainOn && rain);
    if (clearOwed && more) {
        clear_to_color(target, 0);
        clearOwed = false;
    }
    // The still slots that end the list (and the empty ones, which sort
    // last and draw nothing) go over what moves as one drawing.
    size_t front = drawList.size(), frontTextures = 0;
    if (stillCached(target))
        for (; front > first; --front) {
            const DrawSlot* slot = drawList[front - 1];
            if (slot && slot->texture && !isStill(slot, maxLayer, nothingMoves))
                break;
            frontTextures += slot && slot->texture ? 1 : 0;
        }
    if (frontTextures == 0)
        front = drawList.size();
    for (size_t i = first; i < front; ++i) {
        fetchSlotsAhead(drawList, i);
        fetchPiecesAhead(drawList, i);
        DrawSlot* slot = drawList[i];
        if (!slot || !slot->texture)
            continue;
        if (maxLayer != ALL_LAYERS && slot->texture->layer > maxLayer)
            break;
        slot->texture->draw(target, datafile());
    }
    if (front < drawList.size()) {
        if (scenery_->readyFront(drawList, front, datafile(), datafileGeneration(), target->w, target->h))
            scenery_->putFrontOn(target);
        else
            for (size_t i = front; i < drawList.size(); ++i)
                if (drawList[i] && drawList[i]->texture)
                    drawList[i]->texture->draw(target, datafile());
    }
    if (rainOn && rain)
        rain->draw(target);
}

void Scene::show()
{
    if (BITMAP* back = backBuffer())
        output_->show(back, width, height);
}

void Scene::update()
{
    for (AnimatedTexture* a : animatedTextures)
        a->update();
    if (rainOn) {
        if (!rain) {
            rain = new Rain();
            rain->init(RAIN_DROP_COUNT);
        }
        rain->update();
    }
}

void Scene::restartAnimations()
{
    for (AnimatedTexture* a : animatedTextures)
        a->restart();
}

void Scene::saveScreenshot()
{
    if (BITMAP* back = backBuffer())
        save_bitmap(kScreenshotPath, back, palette() ? palette() : black_palette);
}

void Scene::fadeIn(int speed) { output_->fadeIn(palette() ? palette() : black_palette, speed); }
void Scene::fadeOut(int speed) { output_->fadeOut(speed); }
void Scene::applyPalette() { output_->setPalette(palette() ? palette() : black_palette); }

// ------------------------------------------------------- draw list and ids

bool Scene::drawsBefore(const DrawSlot* a, const DrawSlot* b) { return ::drawsBefore(a, b); }

bool Scene::DrawKey::operator<(const DrawKey& o) const
{
    return std::tie(none, layer, y, priority, x) < std::tie(o.none, o.layer, o.y, o.priority, o.x);
}

Scene::DrawKey Scene::keyOf(const DrawSlot* slot)
{
    const Texture* t = slot ? slot->texture.get() : nullptr;
    if (!t)
        return {1, 0, 0, 0, 0};
    const bool priority = t->type == TextureType::PRIORITY;
    return {0, t->layer, t->y, priority ? 1 : 0, priority ? 0 : t->x.get()};
}

void Scene::sortDrawList()
{
    // Usually the list is sorted, or a few slots stand out of place (a sprite
    // that moved, an animated texture showing another frame). Those few are
    // taken out, sorted and merged back; with each slot's place in the list
    // breaking ties, that gives exactly the order of a stable sort, in one
    // pass over the list rather than a sort of all of it. Out of order, every
    // slot's key is read once first, so that nothing after it reads the
    // slots again.
    const size_t n = drawList.size();
    bool sorted = true;
    for (size_t i = 1; i < n && sorted; ++i) {
        fetchSlotsAhead(drawList, i);
        sorted = !::drawsBefore(drawList[i], drawList[i - 1]);
    }
    if (sorted)
        return;
    std::vector<SortEntry>& entries = sortEntries_;
    entries.resize(n);
    for (size_t i = 0; i < n; ++i) {
        fetchSlotsAhead(drawList, i);
        entries[i] = {keyOf(drawList[i]), drawList[i], i};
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
                drawList[i] = entries[i].slot;
            return;
        }
    }
    std::sort(moved.begin(), moved.end(), before);
    size_t out = 0, k = 0, m = 0;
    while (k < kept.size() || m < moved.size()) {
        const bool takeMoved = k == kept.size() || (m < moved.size() && before(moved[m], kept[k]));
        drawList[out++] = takeMoved ? moved[m++].slot : kept[k++].slot;
    }
}

bool Scene::addTexture(DrawSlot* slot)
{
    if (!slot || listed_.count(slot))
        return false;
    // A slot put in the list by hand is still found (it is in no other way).
    if (listed_.size() != drawList.size() && std::find(drawList.begin(), drawList.end(), slot) != drawList.end())
        return false;
    if (slot->texture && slot->texture->levelOwned && slot->texture->id == -1)
        slot->texture->setId(nextFreeTextureId());
    drawList.push_back(slot);
    listed_.insert(slot);
    list_.advance();
    return true;
}

void Scene::removeTexture(DrawSlot* slot)
{
    if (listed_.size() == drawList.size() && !listed_.count(slot))
        return;
    listed_.erase(slot);
    auto it = std::find(drawList.begin(), drawList.end(), slot);
    if (it != drawList.end()) {
        drawList.erase(it);
        list_.advance();
    }
}

void Scene::removeTextures(const std::vector<DrawSlot*>& slots)
{
    std::unordered_set<const DrawSlot*> doomed;
    for (const DrawSlot* slot : slots)
        if (slot && listed_.erase(slot))
            doomed.insert(slot);
    if (doomed.empty() && listed_.size() == drawList.size())
        return;
    // A slot put in the list by hand goes as well.
    doomed.insert(slots.begin(), slots.end());
    doomed.erase(nullptr);
    // The first occurrence of each goes, as removeTexture takes it.
    size_t kept = 0;
    for (size_t i = 0; i < drawList.size(); ++i) {
        DrawSlot* slot = drawList[i];
        if (slot && doomed.erase(slot))
            continue;
        drawList[kept++] = slot;
    }
    drawList.resize(kept);
    list_.advance();
}

void Scene::deleteTexture(Texture* t)
{
    if (!t)
        return;
    for (auto it = drawList.begin(); it != drawList.end(); ++it) {
        DrawSlot* slot = *it;
        if (slot && slot->texture == t && t->levelOwned) {
            drawList.erase(it);
            list_.advance();
            listed_.erase(slot);
            delete t;
            delete slot;
            return;
        }
    }
}

Texture* Scene::findTexture(int id) const
{
    for (DrawSlot* slot : drawList)
        if (slot && slot->texture && slot->texture->levelOwned && slot->texture->id == id)
            return slot->texture;
    return nullptr;
}

namespace {

// The id a slot's texture holds among the level textures; 0 (never an id)
// for a slot that holds none.
int32_t levelTextureId(const DrawSlot* slot)
{
    return slot && slot->texture && slot->texture->levelOwned ? slot->texture->id.get() : 0;
}

int32_t aniTextureId(const AnimatedTexture* a) { return a->id; }

} // namespace

int32_t Scene::nextFreeTextureId() const { return smallestFreeId(drawList, levelTextureId); }

std::map<int32_t, Texture*> Scene::textureMap() const
{
    std::vector<std::pair<int32_t, Texture*>> entries;
    entries.reserve(drawList.size());
    for (DrawSlot* slot : drawList)
        if (slot && slot->texture && slot->texture->levelOwned)
            entries.emplace_back(slot->texture->id, slot->texture);
    return idMapOf(std::move(entries));
}

AnimatedTexture* Scene::findAnimatedTexture(int id) const
{
    for (AnimatedTexture* a : animatedTextures)
        if (a->id == id)
            return a;
    return nullptr;
}

int32_t Scene::nextFreeAnimatedTextureId() const { return smallestFreeId(animatedTextures, aniTextureId); }

std::map<int32_t, AnimatedTexture*> Scene::animatedTextureMap() const
{
    std::vector<std::pair<int32_t, AnimatedTexture*>> entries;
    entries.reserve(animatedTextures.size());
    for (AnimatedTexture* a : animatedTextures)
        entries.emplace_back(a->id, a);
    return idMapOf(std::move(entries));
}

void Scene::deleteAnimatedTexture(AnimatedTexture* a)
{
    auto it = std::find(animatedTextures.begin(), animatedTextures.end(), a);
    if (it == animatedTextures.end())
        return;
    animatedTextures.erase(it);
    delete a;
    list_.advance();
}

void Scene::addAnimatedTexture(AnimatedTexture* a)
{
    if (!a)
        return;
    animatedTextures.push_back(a);
    list_.advance();
}

void Scene::clearAll()
{
    // The lists are emptied first: an animated texture taking its slot out
    // of the draw list then finds it empty, instead of searching all of it.
    // The animated textures go last, as their slots (still in `slots`) go
    // with them.
    list_.advance();
    std::vector<AnimatedTexture*> anis;
    anis.swap(animatedTextures);
    std::vector<DrawSlot*> slots;
    slots.swap(drawList);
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
    delete rain;
    rain = nullptr;
}

// ------------------------------------------------------------ area section

void Scene::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "RAIN_EFFECT="
    // A section cut short before its rain word shows no rain.
    rainOn = textio::readWord(in, word) && word != "OFF";
    textio::readWord(in, word); // "TEXTURECOUNT="
    int count = 0;
    textio::readInt(in, count);
    // The textures read get the free ids in file order, as addTexture would
    // give them one by one.
    FreeIds textureIds(drawList, levelTextureId);
    for (int i = 0; i < count && in && arealimits::countOne(in, arealimits::Thing::TEXTURES); ++i) {
        int tx = 0, ty = 0;
        textio::readInt(in, tx);
        textio::readInt(in, ty);
        Texture* t = new Texture();
        t->load(in, datafile());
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
    FreeIds aniIds(animatedTextures, aniTextureId);
    for (int i = 0; i < aniCount && in && arealimits::countOne(in, arealimits::Thing::ANIMATED_TEXTURES); ++i) {
        AnimatedTexture* a = new AnimatedTexture();
        a->load(in, datafile());
        if (!in) {
            delete a;
            break;
        }
        a->id = aniIds.take();
        addAnimatedTexture(a);
    }
}

bool Scene::save(std::ostream& out, int indent) const
{
    bool ok = true;
    out << "RAIN_EFFECT= " << (rainOn ? "ON \n" : "OFF \n");
    int levelCount = 0;
    for (DrawSlot* slot : drawList)
        if (slot && slot->texture && slot->texture->levelOwned)
            ++levelCount;
    out << "TEXTURECOUNT= " << levelCount;
    for (DrawSlot* slot : drawList) {
        if (!slot || !slot->texture || !slot->texture->levelOwned)
            continue;
        const Texture* t = slot->texture;
        out << "\n";
        writeIndent(out, indent);
        out << t->x << " " << t->y << " ";
        ok = t->save(out, indent) && ok;
    }
    out << "\n\nANI_COUNT= " << animatedTextures.size() << "\n";
    for (const AnimatedTexture* a : animatedTextures) {
        writeIndent(out, indent);
        ok = a->save(out, indent) && ok;
    }
    return ok && !out.fail();
}
