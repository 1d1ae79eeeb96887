#include "runtime/scene/scene.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <set>
#include <strings.h>
#include <tuple>
#include <unordered_set>

#include "runtime/core/file_report.h"
#include "runtime/core/free_ids.h"
#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/datafile_check.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/rain.h"
#include "runtime/scene/scenery_cache.h"
#include "runtime/scene/screen_output.h"
#include "runtime/scene/texture.h"

const int REFERENCE_COLOURS[REFERENCE_COLOUR_COUNT][3] = {
    {63, 63, 63}, // 0 white
    {0, 0, 0},    // 1 black
    {32, 32, 32}, // 2 grey
    {63, 0, 0},   // 3 red
    {63, 0, 32},  // 4 pink
    {63, 63, 0},  // 5 yellow
    {63, 32, 0},  // 6 orange
    {0, 0, 63},   // 7 blue
    {0, 63, 0},   // 8 green
    {32, 0, 63},  // 9 violet
    {0, 63, 63},  // 10 cyan
    {32, 23, 0},  // 11 brown
    {47, 63, 0},  // 12 yellow green
    {28, 7, 0},   // 13 dark brown
    {28, 0, 0},   // 14 dark red
    {31, 31, 63}, // 15 light blue
    {20, 24, 28}, // 16 blue grey
    {10, 10, 10}, // 17 near black
    {45, 45, 45}, // 18 light grey
    {5, 5, 5},    // 19 almost black
    {0, 8, 16},   // 20 dark blue
    {63, 63, 21}, // 21 pale yellow
};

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

const char* nameOf(const DATAFILE& object)
{
    const char* n = get_datafile_property(&object, DAT_NAME);
    return n ? n : "";
}

int countObjects(const DATAFILE* data)
{
    int n = 0;
    if (data)
        while (data[n].type != DAT_END)
            ++n;
    return n;
}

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

void* datafileObjectIn(const DATAFILE* data, int index, int type)
{
    if (!data || index < 0)
        return nullptr;
    for (int i = 0; i < index; ++i)
        if (data[i].type == DAT_END)
            return nullptr;
    if (data[index].type == DAT_END || data[index].type != type)
        return nullptr;
    return data[index].dat;
}

int32_t datafileIndexIn(const DATAFILE* data, const char* name, int type)
{
    if (!data || !name || !*name)
        return -1;
    for (int i = 0; data[i].type != DAT_END; ++i)
        if (data[i].type == type && strcasecmp(nameOf(data[i]), name) == 0)
            return i;
    return -1;
}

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
    : width(SCREEN_WIDTH), height(SCREEN_HEIGHT), datafile(nullptr), palette(black_palette), font(nullptr),
      rainOn(false), rain(nullptr), colours{}, output_(output ? output : new RecordingScreenOutput()),
      scenery_(new SceneryCache())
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
    unloadDatafile();
    delete rain;
    rain = nullptr;
}

// ---------------------------------------------------------------------- frame

void Scene::clearBackBuffer()
{
    clearOwed_ = back_ != nullptr;
    reported_ = false;
    listReport_.made = false;
}

void Scene::payOwedClear()
{
    if (clearOwed_) {
        clear_to_color(back_, 0);
        keptShown_ = false;
    }
    clearOwed_ = false;
}

bool Scene::backBufferKept() const { return cacheOn_ && back_ && clearOwed_ && keptShown_ && changes_.remembers(); }

FrameChanges& Scene::beginReportedFrame()
{
    FrameChanges& changes = frameChanges();
    changes.begin(width, height, backBufferKept());
    // Kept: the back buffer holds the last frame, which the clear would
    // have taken away.
    if (!changes.whole())
        clearOwed_ = false;
    reported_ = true;
    listReport_.made = false;
    return changes;
}

void Scene::reportDrawList(int maxLayer, bool nothingMoves)
{
    for (AnimatedTexture* a : animatedTextures)
        a->applyPosition();
    sortDrawList();
    ListReport& r = listReport_;
    r.made = false;
    r.between.clear();
    // Drawn the plain way (the caches off), a frame is drawn whole.
    if (!back_ || !cacheOn_ || !stillCached(back_))
        return;
    FrameChanges& changes = frameChanges();
    r.made = true;
    r.maxLayer = maxLayer;
    r.nothingMoves = nothingMoves;
    r.first = stillSlots(maxLayer, nothingMoves);
    r.still = r.first > 0 && scenery_->ready(drawList, r.first, datafile, generation_, width, height);
    if (!r.still)
        r.first = 0;
    size_t front = drawList.size(), frontTextures = 0;
    for (; front > r.first; --front) {
        const DrawSlot* slot = drawList[front - 1];
        if (slot && slot->texture && !isStill(slot, maxLayer, nothingMoves))
            break;
        frontTextures += slot && slot->texture ? 1 : 0;
    }
    r.closing = frontTextures > 0 && scenery_->readyFront(drawList, front, datafile, generation_, width, height);
    r.front = r.closing ? front : drawList.size();
    // The still scenery is one drawing of the whole frame: any other drawing
    // of it, a new look, another layer limit, and all of the frame changes.
    const uint64_t stretch = static_cast<uint64_t>(r.first) << 32 ^ r.front;
    const uint64_t asked = static_cast<uint64_t>(static_cast<uint32_t>(maxLayer)) << 2 | (nothingMoves ? 2u : 0u) |
                           (r.still ? 1u : 0u) | (r.closing ? 1ull << 40 : 0);
    changes.report(
        scenery_.get(), 0, PixelRect{0, 0, width, height},
        {scenery_->builds(), scenery_->frontBuilds(), stretch, look_.value() * 0x9E3779B97F4A7C15ull ^ asked});
    // Each slot between, with its box: another texture, a change to it or
    // another slot before it among these changes its old and new places.
    const DrawSlot* before = nullptr;
    for (size_t i = r.first; i < r.front; ++i) {
        DrawSlot* slot = drawList[i];
        if (!slot || !slot->texture)
            continue;
        Texture* t = slot->texture;
        if (maxLayer != ALL_LAYERS && t->layer > maxLayer)
            break;
        // The pictures a piece names are looked up before its size is read.
        for (TexturePiece* p : t->pieces)
            p->refresh(datafile);
        const PixelRect box = t->bounds();
        changes.report(slot, 0, box,
                       {reinterpret_cast<uintptr_t>(t), t->revision(), reinterpret_cast<uintptr_t>(before), 0});
        r.between.push_back({slot, changes.cut(box)});
        before = slot;
    }
    if (rainOn && rain)
        rain->report(changes);
}

void Scene::drawChanged()
{
    const ListReport& r = listReport_;
    const FrameChanges& changes = frameChanges();
    changes.within(back_, [&](const ChangeRect& c) {
        if (r.still)
            scenery_->copyTo(back_, c.left, c.top, c.right, c.bottom);
        else
            rectfill(back_, c.left, c.top, c.right - 1, c.bottom - 1, 0);
        for (const Listed& l : r.between)
            if (l.box.crosses(c))
                l.slot->texture->draw(back_, datafile);
        if (r.closing)
            scenery_->putFrontOn(back_);
    });
    // The streaks as the whole frame has them, cut to each place after.
    if (rainOn && rain)
        rain->drawWithin(back_, changes);
}

BITMAP* Scene::backBuffer()
{
    payOwedClear();
    return back_;
}

BITMAP* Scene::takeBackBuffer(bool& clearOwed)
{
    clearOwed = clearOwed_;
    if (clearOwed_)
        keptShown_ = false;
    clearOwed_ = false;
    return back_;
}

void Scene::fillBackBuffer(int colour)
{
    clearOwed_ = false;
    keptShown_ = false;
    if (reported_)
        frameChanges().addWhole();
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
        still = scenery_->ready(drawList, slots, datafile, generation_, target->w, target->h);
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

void Scene::draw(int maxLayer, bool nothingMoves)
{
    if (reported_) {
        FrameChanges& changes = frameChanges();
        const ListReport& r = listReport_;
        if (r.made && changes.settled() && r.maxLayer == maxLayer && r.nothingMoves == nothingMoves && back_) {
            if (!changes.whole()) {
                drawChanged();
                return;
            }
        } else if (!changes.whole()) {
            // Not told what it would draw: the whole frame, from a clear.
            changes.addWhole();
            clearOwed_ = back_ != nullptr;
        }
    }
    drawFrame(back_, maxLayer, nothingMoves, clearOwed_);
}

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
        slot->texture->draw(target, datafile);
    }
    if (front < drawList.size()) {
        if (scenery_->readyFront(drawList, front, datafile, generation_, target->w, target->h))
            scenery_->putFrontOn(target);
        else
            for (size_t i = front; i < drawList.size(); ++i)
                if (drawList[i] && drawList[i]->texture)
                    drawList[i]->texture->draw(target, datafile);
    }
    if (rainOn && rain)
        rain->draw(target);
}

void Scene::show()
{
    BITMAP* back = backBuffer();
    if (!back)
        return;
    if (reported_ && cacheOn_ && changes_.settled()) {
        output_->showChanged(back, width, height, changes_.whole() ? nullptr : &changes_.rects());
        keptShown_ = true;
    } else {
        output_->show(back, width, height);
        keptShown_ = false;
        // A plain frame leaves the record of the cached ones alone.
        if (cacheOn_)
            changes_.forget();
    }
    reported_ = false;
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
        rainChanges_.advance();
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
        save_bitmap(kScreenshotPath, back, palette ? palette : black_palette);
}

void Scene::fadeIn(int speed) { output_->fadeIn(palette ? palette : black_palette, speed); }
void Scene::fadeOut(int speed) { output_->fadeOut(speed); }
void Scene::applyPalette() { output_->setPalette(palette ? palette : black_palette); }

// --------------------------------------------------- datafile, palette, font

bool Scene::datafileHolds(const void* object) const
{
    if (!datafile || !object)
        return false;
    for (int i = 0; i < datafileCount_; ++i)
        if (datafile[i].dat == object)
            return true;
    return false;
}

void Scene::datafileChanged()
{
    datafileCount_ = countObjects(datafile);
    ++generation_;
    look_.advance();
    flippedPictures.clear();
}

void Scene::unloadDatafile()
{
    if (!datafile)
        return;
    // The font and palette may point into the datafile: fall back before it goes.
    const bool fontInside = datafileHolds(font);
    const bool paletteInside = datafileHolds(palette);
    if (ownsDatafile_)
        unload_datafile(datafile);
    datafile = nullptr;
    ownsDatafile_ = false;
    datafileChanged();
    if (fontInside)
        setFont(nullptr);
    if (paletteInside) {
        palette = black_palette;
        rebuildColours();
    }
}

void Scene::loadDatafile(const std::string& name)
{
    if (datafile && name != datafileName)
        unloadDatafile();
    if (datafile)
        return;
    datafileName = name;
    const std::string path = "data/" + name;
    std::string why;
    if (!textio::isBareName(name)) {
        why = name.empty() ? "no datafile named" : "not a plain file name";
    } else if ((why = textio::notARegularFile(path)).empty()) {
        // Allegro's loader trusts every field: a damaged file is checked
        // whole first and then counts as one that cannot be loaded.
        if (!datafilecheck::checkDatafileFile(path, &why)) {
            why = "refused: " + why;
        } else if (DATAFILE* loaded = load_datafile(path.c_str())) {
            datafile = loaded;
            ownsDatafile_ = true;
            datafileChanged();
            return;
        } else {
            why = "Allegro could not load it";
        }
    }
    filereport::say("cannot load datafile", path, why);
}

void Scene::attachDatafile(DATAFILE* data, const std::string& name)
{
    unloadDatafile();
    datafileName = name;
    if (!data)
        return;
    datafile = data;
    ownsDatafile_ = false;
    datafileChanged();
}

void Scene::rebuildColours()
{
    look_.advance();
    for (int c = 0; c < REFERENCE_COLOUR_COUNT; ++c) {
        if (!palette) {
            colours[c] = 0;
            continue;
        }
        int best = 0;
        int bestSum = 1 << 30;
        for (int j = 0; j < PAL_SIZE; ++j) {
            const int sum = std::abs(int(palette[j].r) - REFERENCE_COLOURS[c][0]) +
                            std::abs(int(palette[j].g) - REFERENCE_COLOURS[c][1]) +
                            std::abs(int(palette[j].b) - REFERENCE_COLOURS[c][2]);
            if (sum < bestSum) {
                bestSum = sum;
                best = j;
            }
        }
        colours[c] = best;
    }
}

void Scene::setPalette(RGB* pal)
{
    palette = pal;
    rebuildColours();
}

bool Scene::setPaletteByName(const std::string& name)
{
    RGB* found = paletteAt(datafileIndexByName(name.c_str(), DAT_PALETTE));
    if (found)
        palette = found;
    rebuildColours();
    return found != nullptr;
}

bool Scene::setFontByName(const std::string& name)
{
    FONT* found = fontAt(datafileIndexByName(name.c_str(), DAT_FONT));
    if (found)
        setFont(found);
    return found != nullptr;
}

void Scene::setFont(FONT* f)
{
    if (f == font)
        return;
    font = f;
    look_.advance();
}

int32_t Scene::colour(int i) const
{
    if (i < 0 || i >= REFERENCE_COLOUR_COUNT)
        return 0;
    return colours[i];
}

int32_t Scene::datafileIndexByName(const char* name, int type) const { return datafileIndexIn(datafile, name, type); }

void* Scene::datafileObject(int index, int type) const
{
    if (!datafile || index < 0 || index >= datafileCount_ || datafile[index].type != type)
        return nullptr;
    return datafile[index].dat;
}

BITMAP* Scene::bitmapAt(int index) const { return static_cast<BITMAP*>(datafileObject(index, DAT_BITMAP)); }
RGB* Scene::paletteAt(int index) const { return static_cast<RGB*>(datafileObject(index, DAT_PALETTE)); }
FONT* Scene::fontAt(int index) const { return static_cast<FONT*>(datafileObject(index, DAT_FONT)); }
SAMPLE* Scene::sampleAt(int index) const { return static_cast<SAMPLE*>(datafileObject(index, DAT_SAMPLE)); }
MIDI* Scene::midiAt(int index) const { return static_cast<MIDI*>(datafileObject(index, DAT_MIDI)); }

FONT* Scene::textFont() const
{
    if (font && datafile)
        return font;
    return ::font;
}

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

std::map<int32_t, std::string> Scene::bitmapNameMap() const
{
    std::map<int32_t, std::string> m;
    for (int i = 0; i < datafileCount_; ++i)
        if (datafile[i].type == DAT_BITMAP)
            m[i] = nameOf(datafile[i]);
    return m;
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
    rainChanges_.advance();
}

// ------------------------------------------------------------ area section

void Scene::load(std::istream& in)
{
    std::string word;
    textio::readWord(in, word); // "RAIN_EFFECT="
    // A section cut short before its rain word shows no rain.
    setRainOn(textio::readWord(in, word) && word != "OFF");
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
    FreeIds aniIds(animatedTextures, aniTextureId);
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
