#include "runtime/scene/scene.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "runtime/core/file_report.h"
#include "runtime/core/free_ids.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/datafile_check.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/rain.h"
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

using Span = ScreenOutput::Span;
// No columns: the widest span turned inside out, so that widening is a
// min of the left ends and a max of the right ones.
constexpr Span kNoColumns{INT16_MAX, INT16_MIN};

// One row's columns widened to take in left <= x < right.
inline void widen(Span& s, int left, int right)
{
    s.left = static_cast<int16_t>(std::min<int>(s.left, left));
    s.right = static_cast<int16_t>(std::max<int>(s.right, right));
}

// The same for n rows, several at a time (it runs for every row written).
void widenRows(Span* c, size_t n, int left, int right)
{
    size_t i = 0;
#if defined(__SSE2__)
    const uint32_t both = static_cast<uint16_t>(left) | (static_cast<uint32_t>(static_cast<uint16_t>(right)) << 16);
    const __m128i w = _mm_set1_epi32(static_cast<int>(both));
    const __m128i lefts = _mm_set1_epi32(0xFFFF);
    for (; i + 4 <= n; i += 4) {
        auto* p = reinterpret_cast<__m128i*>(c + i);
        const __m128i v = _mm_loadu_si128(p);
        const __m128i lo = _mm_and_si128(_mm_min_epi16(v, w), lefts);
        const __m128i hi = _mm_andnot_si128(lefts, _mm_max_epi16(v, w));
        _mm_storeu_si128(p, _mm_or_si128(lo, hi));
    }
#endif
    for (; i < n; ++i)
        widen(c[i], left, right);
}

Scene* instance_ = nullptr;
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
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
    const Texture* ta = a ? a->texture : nullptr;
    const Texture* tb = b ? b->texture : nullptr;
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

uint64_t signatureHash(const std::vector<int64_t>& signature)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (int64_t v : signature)
        h = (h ^ static_cast<uint64_t>(v)) * 0x100000001b3ull;
    return h;
}

void writeIndent(std::ostream& out, int times)
{
    for (int i = 0; i < times; ++i)
        out << "    ";
}

// A slot whose texture the cached scenery may stand for: the area's own
// scenery (only the editor changes it, and the cache sees every change), or
// any slot in a frame where nothing moves; within the layer limit.
bool isStill(const DrawSlot* slot, int maxLayer, bool nothingMoves)
{
    return slot && slot->texture && (nothingMoves || slot->texture->levelOwned) &&
           (maxLayer == -1 || slot->texture->layer <= maxLayer);
}

// The Scene whose back buffer's line access stands in for its own.
Scene* watchedScene = nullptr;

using LineAccess = uintptr_t (*)(BITMAP*, int);

// bmp is back or a sub-bitmap of it (which takes its line access with it).
bool sharesPixels(const BITMAP* bmp, const BITMAP* back)
{
    if (!back || !bmp)
        return false;
    if (bmp == back)
        return true;
    const uint8_t* p = bmp->line[0];
    return p >= back->line[0] && p < back->line[back->h - 1] + back->w;
}

// The lines of bmp lie one after the other, each w bytes long.
bool linesFollowEachOther(const BITMAP* bmp) { return linePitch(bmp) == bmp->w; }

// What clearing dst and then composing src over it gives: src itself.
void copyOver(BITMAP* dst, BITMAP* src)
{
    const int w = std::min(dst->w, src->w);
    const int h = std::min(dst->h, src->h);
    for (int y = 0; y < h; ++y)
        std::memcpy(dst->line[y], src->line[y], w);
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
    if (set_gfx_mode(GFX_AUTODETECT_WINDOWED, kScreenWidth, kScreenHeight, 0, 0) != 0) {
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
    : width(kScreenWidth), height(kScreenHeight), datafile(nullptr), palette(black_palette),
      backBuffer(nullptr), font(nullptr), rainOn(false), rain(nullptr), colours{},
      output_(output ? output : new RecordingScreenOutput())
{
    output_->setPalette(black_palette);
    backBuffer = create_bitmap_ex(8, width, height);
    if (backBuffer)
        clear_to_color(backBuffer, 0);
}

Scene::~Scene()
{
    clearAll();
    dropSceneryCache();
    clearPending_ = false;
    unwatchBackBuffer();
    if (backBuffer)
        destroy_bitmap(backBuffer);
    backBuffer = nullptr;
    unloadDatafile();
    delete rain;
    rain = nullptr;
}

// ---------------------------------------------------------------------- frame

void Scene::clearBackBuffer()
{
    clearPending_ = false;
    unwatchBackBuffer();
    if (backBuffer)
        clear_to_color(backBuffer, 0);
}

void Scene::clearBeforeDrawing()
{
    if (!cacheOn_ || !isMemory8(backBuffer)) {
        clearBackBuffer();
        return;
    }
    if (clearPending_)
        return;
    clearPending_ = true;
    watchBackBuffer(true);
}

// Allegro asks for every line it draws on (and reads) through the bitmap's
// line access. While the clear is pending, the first drawing or reading of
// the back buffer (by an update, say) finds it cleared, as it would have been
// at once. While the back buffer holds the cached scenery, each line drawn on
// is noted, so the next frame copies only those lines of the scenery again.
uintptr_t Scene::lineAccess(BITMAP* bmp, int line)
{
    Scene* scene = watchedScene;
    if (scene && sharesPixels(bmp, scene->backBuffer)) {
        if (scene->clearPending_)
            scene->clearBackBuffer();
        else
            scene->noteLineDrawn(bmp, line);
    }
    auto access = reinterpret_cast<LineAccess>(bmp->write_bank);
    if (access != &Scene::lineAccess)
        return access(bmp, line);
    if (scene && bmp == scene->backBuffer && scene->savedWriteBank_)
        return reinterpret_cast<LineAccess>(scene->savedWriteBank_)(bmp, line);
    return reinterpret_cast<uintptr_t>(bmp->line[line]);
}

bool Scene::claimBackBufferRows(BITMAP* bmp, int y0, int y1, int x0, int x1)
{
    Scene* scene = watchedScene;
    if (!scene || bmp != scene->backBuffer || !scene->watching_ || y0 >= y1)
        return false;
    // What the line access would do for each row, at once.
    if (scene->clearPending_) {
        scene->clearBackBuffer();
        return true;
    }
    if (!scene->backHoldsScenery_)
        return true;
    const size_t from = static_cast<size_t>(y0), to = static_cast<size_t>(y1);
    if (!scene->applyingLayer_ && to > scene->linesDrawn_.size())
        return false;
    const int left = std::max(x0, 0), right = std::min(x1, bmp->w);
    if (left >= right)
        return true;
    if (!scene->applyingLayer_) {
        std::memset(scene->linesDrawn_.data() + from, 1, to - from);
        widenRows(scene->drawnColumns_.data() + from, to - from, left, right);
    }
    const size_t shownTo = std::min(to, scene->changedSinceShown_.size());
    if (from >= shownTo)
        return true;
    if (!scene->applyingLayer_ || !scene->layerNeeded_) {
        std::memset(scene->changedSinceShown_.data() + from, 1, shownTo - from);
        widenRows(scene->changedColumns_.data() + from, shownTo - from, left, right);
        return true;
    }
    for (size_t y = from; y < shownTo; ++y)
        if (scene->layerChanges(y))
            scene->noteChanged(y, left, right);
    return true;
}

// The columns from left up to right of the row were drawn on, or changed
// since the frame shown last.
void Scene::noteDrawn(size_t row, int left, int right)
{
    linesDrawn_[row] = 1;
    widen(drawnColumns_[row], left, right);
}

void Scene::noteChanged(size_t row, int left, int right)
{
    changedSinceShown_[row] = 1;
    widen(changedColumns_[row], left, right);
}

void Scene::noteLineDrawn(const BITMAP* bmp, int line)
{
    if (!backHoldsScenery_)
        return;
    const BITMAP* bb = backBuffer;
    long row = line;
    if (bmp != bb) {
        const long pitch = bb->h > 1 ? bb->line[1] - bb->line[0] : bb->w;
        row = pitch > 0 ? (bmp->line[line] - bb->line[0]) / pitch : -1;
    }
    if (row < 0 || row >= static_cast<long>(linesDrawn_.size()))
        return;
    // The kept layer's own lines hold the scenery with the layer over it.
    // Allegro's line access does not tell the columns: the whole row.
    if (!applyingLayer_)
        noteDrawn(static_cast<size_t>(row), 0, bb->w);
    if (static_cast<size_t>(row) < changedSinceShown_.size() && layerChanges(static_cast<size_t>(row)))
        noteChanged(static_cast<size_t>(row), 0, bb->w);
}

// The kept layer put again on a row that holds it already, and nothing else
// drawn there, gives the same pixels: the row does not change.
bool Scene::layerChanges(size_t row) const
{
    return !applyingLayer_ || !layerNeeded_ || row >= keptRows_.size() || layerNeeded_[row];
}

void Scene::watchBackBuffer(bool reads)
{
    if (!backBuffer)
        return;
    if (watchedScene && watchedScene != this) {
        if (watchedScene->clearPending_)
            watchedScene->clearBackBuffer();
        else
            watchedScene->unwatchBackBuffer();
    }
    if (!watching_) {
        savedWriteBank_ = backBuffer->write_bank;
        savedReadBank_ = backBuffer->read_bank;
        watching_ = true;
        watchedScene = this;
    }
    backBuffer->write_bank = reinterpret_cast<void*>(&Scene::lineAccess);
    backBuffer->read_bank = reads ? reinterpret_cast<void*>(&Scene::lineAccess) : savedReadBank_;
}

void Scene::unwatchBackBuffer()
{
    // Lines drawn from now on go unnoted.
    backHoldsScenery_ = false;
    if (!watching_)
        return;
    watching_ = false;
    if (watchedScene == this)
        watchedScene = nullptr;
    if (backBuffer) {
        backBuffer->write_bank = savedWriteBank_;
        backBuffer->read_bank = savedReadBank_;
    }
}

void Scene::draw(int maxLayer, bool nothingMoves)
{
    for (AnimatedTexture* a : animatedTextures)
        a->applyPosition();
    // A stable sort leaves a sorted list as it is.
    if (!std::is_sorted(drawList.begin(), drawList.end(), drawsBefore))
        std::stable_sort(drawList.begin(), drawList.end(), drawsBefore);
    if (!backBuffer)
        return;
    for (size_t i = drawCachedScenery(maxLayer, nothingMoves); i < drawList.size(); ++i) {
        DrawSlot* slot = drawList[i];
        if (!slot || !slot->texture)
            continue;
        if (maxLayer != -1 && slot->texture->layer > maxLayer)
            break;
        slot->texture->draw(backBuffer, datafile);
    }
    const bool rainDrawn = rainOn && rain;
    if (rainDrawn) {
        // Where the layer kept over the frame stayed, the rain is there under it.
        const uint8_t* left = nullptr;
        if (layerKept_ && keptRows_.size() == linesDrawn_.size()) {
            rainLeft_.resize(keptRows_.size());
            for (size_t y = 0; y < keptRows_.size(); ++y)
                rainLeft_[y] = keptRows_[y] && !linesDrawn_[y];
            left = rainLeft_.data();
        }
        rain->draw(backBuffer, left, rainCover_);
    }
    // The rain sets its pixels on the lines directly: the next frame knows
    // them from where its drops stood.
    rainOverScenery_ = rainDrawn && backHoldsScenery_ ? rain : nullptr;
    rainVersion_ = rainDrawn ? rain->version() : 0;
}

void Scene::show()
{
    if (clearPending_)
        clearBackBuffer();
    if (layerKept_ && !layerApplied_)
        dropKeptLayerRows();
    // Over the scenery, the lines written since the frame shown last (drawn
    // on, or copied again) are the only ones that can differ from it, if it
    // was drawn over the same scenery; of the rain, only the streaks of the
    // drops that moved since, where they stood and where they stand. Rain
    // whose last places are not known is copied whole, without comparing.
    const RainMoves moves = rainMovesSinceShown();
    const bool overScenery = backHoldsScenery_ && moves != RAIN_UNKNOWN && height <= backBuffer->h &&
                             changedSinceShown_.size() == static_cast<size_t>(height);
    const uint8_t* rows = nullptr;
    const ScreenOutput::Span* spans = nullptr;
    const std::vector<ScreenOutput::Box>* boxes = nullptr;
    if (overScenery && shownScenery_ == backScenery_) {
        rowsToShow_.resize(changedSinceShown_.size());
        for (size_t y = 0; y < changedSinceShown_.size(); ++y)
            rowsToShow_[y] = changedSinceShown_[y] ? ScreenOutput::ROW_MAYBE : ScreenOutput::ROW_SAME;
        rows = rowsToShow_.data();
        spans = changedColumns_.size() == changedSinceShown_.size() ? changedColumns_.data() : nullptr;
        boxes = moves == RAIN_MOVED ? &rainBoxes_ : nullptr;
    } else if (moves != RAIN_STILL) {
        rowsToShow_.assign(height, ScreenOutput::ROW_CHANGED);
        rows = rowsToShow_.data();
    }
    output_->show(backBuffer, width, height, rows, spans, boxes);
    shownScenery_ = overScenery ? backScenery_ : 0;
    std::fill(changedSinceShown_.begin(), changedSinceShown_.end(), 0);
    std::fill(changedColumns_.begin(), changedColumns_.end(), kNoColumns);
    layerKept_ = layerApplied_ = false;
}

// ------------------------------------------------- a layer kept over the frame

void Scene::announceKeptLayer(const void* owner, uint64_t token)
{
    announcedLayer_ = owner;
    announcedToken_ = token;
}

const uint8_t* Scene::beginKeptLayer(const void* owner, uint64_t token)
{
    applyingLayer_ = backHoldsScenery_;
    layerNeeded_ = nullptr;
    if (!layerKept_)
        return nullptr;
    if (owner != layerOwner_ || token != layerToken_ || keptRows_.size() != linesDrawn_.size()) {
        // Not the layer announced: the rows it stayed on go back to the scenery.
        dropKeptLayerRows();
        layerKept_ = false;
        return nullptr;
    }
    // The rows the layer stayed on with nothing drawn over it need nothing.
    neededRows_.resize(keptRows_.size());
    for (size_t y = 0; y < keptRows_.size(); ++y)
        neededRows_[y] = !keptRows_[y] || linesDrawn_[y];
    layerNeeded_ = neededRows_.data();
    return layerNeeded_;
}

void Scene::endKeptLayer(const void* owner, uint64_t token, const std::vector<uint8_t>& rowsCovered,
                         const BITMAP* cover)
{
    applyingLayer_ = false;
    layerNeeded_ = nullptr;
    if (!backHoldsScenery_ || rowsCovered.size() != linesDrawn_.size()) {
        layerOwner_ = nullptr;
        layerCover_ = nullptr;
        layerRows_.clear();
        return;
    }
    layerApplied_ = true;
    layerOwner_ = owner;
    layerToken_ = token;
    layerRows_ = rowsCovered;
    const bool fits = cover && cover->w == backBuffer->w && cover->h == backBuffer->h && linesFollowEachOther(cover);
    layerCover_ = fits ? cover : nullptr;
}

// The layer was kept on rows at the start of the frame but not put there
// again: the rows that nothing else drew on get their scenery back.
void Scene::dropKeptLayerRows()
{
    if (!backHoldsScenery_ || !cache_)
        return;
    const int w = std::min(backBuffer->w, cache_->w);
    for (size_t y = 0; y < keptRows_.size(); ++y)
        if (keptRows_[y] && !linesDrawn_[y]) {
            std::memcpy(backBuffer->line[y], cache_->line[y], w);
            noteChanged(y, 0, w);
        }
    layerOwner_ = nullptr;
    layerCover_ = nullptr;
    layerRows_.clear();
}

// Where the rain this frame drew over the scenery stands against the frame
// shown last; remembers where it stands. Each drop that moved gives a box
// where its streak stood and one where it stands.
Scene::RainMoves Scene::rainMovesSinceShown()
{
    rainBoxes_.clear();
    const Rain* r = rainOverScenery_ == rain ? rain : nullptr;
    if (!r || r->count <= 0 || !r->drops) {
        shownRain_.clear();
        return RAIN_STILL;
    }
    const size_t n = static_cast<size_t>(r->count) * 2;
    const bool known = shownRain_.size() == n;
    shownRain_.resize(n);
    const auto streakBox = [](int32_t x, int32_t y) {
        return ScreenOutput::Box{x - Rain::STREAK_HALF_WIDTH, y - Rain::STREAK_HALF_HEIGHT,
                                 x + Rain::STREAK_HALF_WIDTH + 1, y + Rain::STREAK_HALF_HEIGHT + 1};
    };
    for (int i = 0; i < r->count; ++i) {
        int32_t& x = shownRain_[2 * i];
        int32_t& y = shownRain_[2 * i + 1];
        if (known && (x != r->drops[i].x || y != r->drops[i].y)) {
            rainBoxes_.push_back(streakBox(x, y));
            rainBoxes_.push_back(streakBox(r->drops[i].x, r->drops[i].y));
        }
        x = r->drops[i].x;
        y = r->drops[i].y;
    }
    if (!known)
        return RAIN_UNKNOWN;
    return rainBoxes_.empty() ? RAIN_STILL : RAIN_MOVED;
}

void Scene::setFrameCaches(bool on)
{
    cacheOn_ = on;
    if (!on && !clearPending_)
        unwatchBackBuffer();
}

void Scene::dropSceneryCache()
{
    if (cache_)
        destroy_bitmap(cache_);
    cache_ = nullptr;
    cachedSlots_ = 0;
    cacheSignature_.clear();
    backHoldsScenery_ = false;
}

void Scene::scenerySignature(size_t n, int maxLayer, std::vector<int64_t>& out) const
{
    out.clear();
    out.push_back(reinterpret_cast<intptr_t>(datafile));
    out.push_back(generation_);
    out.push_back(reinterpret_cast<intptr_t>(palette));
    out.push_back(backBuffer->w);
    out.push_back(backBuffer->h);
    out.push_back(maxLayer);
    for (size_t i = 0; i < n; ++i) {
        const DrawSlot* slot = drawList[i];
        const Texture* t = slot->texture;
        out.push_back(reinterpret_cast<intptr_t>(slot));
        out.push_back(reinterpret_cast<intptr_t>(t));
        out.push_back(t->x);
        out.push_back(t->y);
        out.push_back(t->offsetX);
        out.push_back(t->offsetY);
        out.push_back(t->layer);
        out.push_back(static_cast<int64_t>(t->type));
        out.push_back(t->tilesAcross);
        out.push_back(t->tilesDown);
        out.push_back(static_cast<int64_t>(t->pieces.size()));
        for (const TexturePiece* p : t->pieces) {
            out.push_back(reinterpret_cast<intptr_t>(p));
            out.push_back(p->x);
            out.push_back(p->y);
            out.push_back(p->width);
            out.push_back(p->height);
            out.push_back(p->datafileIndex);
            out.push_back(static_cast<int64_t>(p->flip));
            out.push_back(reinterpret_cast<intptr_t>(p->resolvedDatafile));
            out.push_back(p->resolvedGeneration);
        }
    }
}

size_t Scene::drawCachedScenery(int maxLayer, bool nothingMoves)
{
    rainCover_ = nullptr;
    const long ready = cachedSceneryReady(maxLayer, nothingMoves);
    const bool redrawn = cacheRedrawn_;
    cacheRedrawn_ = false;
    if (ready < 0) {
        if (clearPending_)
            clearBackBuffer();
        else
            unwatchBackBuffer();
        return 0;
    }
    const size_t still = static_cast<size_t>(ready);
    if (!clearPending_) {
        unwatchBackBuffer();
        if (still > 0)
            drawMasked8(backBuffer, cache_, 0, 0); // the scenery over what the update drew
        return still;
    }
    // What a clear and the scenery over it give: the scenery itself, of which
    // only the lines drawn on since it was last copied need copying again.
    clearPending_ = false;
    const int h = std::min(backBuffer->h, cache_->h);
    const int w = std::min(backBuffer->w, cache_->w);
    std::vector<uint32_t> kept;
    const size_t rows = static_cast<size_t>(h);
    // A layer kept over the frame that this frame puts there again, the same,
    // stays on the lines nothing else drew on; with rain only while every
    // streak stands where the last frame set it (the rain then leaves those
    // lines alone, its pixels there under the layer).
    // With a cover the rain keeps off the layer's pixels: moving rain leaves
    // the layer where it stays.
    const bool rainThere = rainOverScenery_ || (rainOn && rain);
    const bool rainStands = rainOn && rain && rainOverScenery_ == rain && rain->standsAsSet(backBuffer);
    const bool announced = announcedLayer_ && announcedLayer_ == layerOwner_ && announcedToken_ == layerToken_ &&
                           layerRows_.size() == rows;
    const bool covered = announced && rainThere && !rainStands && layerCover_;
    const bool layerStays = announced && (!rainThere || rainStands || covered);
    rainCover_ = covered ? layerCover_ : nullptr;
    announcedLayer_ = nullptr;
    keptRows_.assign(rows, 0);
    layerKept_ = false;
    if (changedSinceShown_.size() != rows || changedColumns_.size() != rows) {
        changedSinceShown_.assign(rows, 1);
        changedColumns_.assign(rows, Span{0, static_cast<int16_t>(w)});
    }
    const uint8_t* cover = rainCover_ ? rainCover_->line[0] : nullptr;
    if (backHoldsScenery_ && !redrawn && linesDrawn_.size() == rows &&
        copyRainAgain(checkCopies_ ? &kept : nullptr, cover)) {
        for (size_t y = 0; y < rows; ++y) {
            const bool layerThere = !layerRows_.empty() && layerRows_[y];
            if (layerStays && layerThere && !linesDrawn_[y]) {
                keptRows_[y] = 1;
                layerKept_ = true;
                ++layerRowsKept_;
            } else if (layerThere) {
                std::memcpy(backBuffer->line[y], cache_->line[y], w);
                noteChanged(y, 0, w);
            } else if (linesDrawn_[y]) {
                // Only the columns drawn on differ from the scenery.
                const int left = std::max<int>(drawnColumns_[y].left, 0);
                const int right = std::min<int>(drawnColumns_[y].right, w);
                if (left < right)
                    std::memcpy(backBuffer->line[y] + left, cache_->line[y] + left, right - left);
                noteChanged(y, left, right);
            }
        }
        ++partialCopies_;
        if (checkCopies_)
            countCopyMismatches(kept);
    } else {
        copyOver(backBuffer, cache_);
        std::fill(changedSinceShown_.begin(), changedSinceShown_.end(), 1);
        std::fill(changedColumns_.begin(), changedColumns_.end(), Span{0, static_cast<int16_t>(w)});
    }
    // Until the layer is put there again, it is known only where it stayed.
    layerRows_ = keptRows_;
    layerApplied_ = false;
    linesDrawn_.assign(h, 0);
    if (drawnColumns_.size() == rows)
        std::fill(drawnColumns_.begin(), drawnColumns_.end(), kNoColumns);
    else
        drawnColumns_.assign(rows, kNoColumns);
    rainOverScenery_ = nullptr;
    // Single pixels are noted by their place in lines that follow each other.
    if (!linesFollowEachOther(backBuffer) || !linesFollowEachOther(cache_) || backBuffer->w != cache_->w ||
        backBuffer->h != cache_->h) {
        unwatchBackBuffer();
        return still;
    }
    watchBackBuffer(false);
    backHoldsScenery_ = true;
    backScenery_ = cacheBuilds_;
    return still;
}

// The streaks the last frame's rain set over the scenery stay where this
// frame's rain sets them again (the same drop at the same place, drawn over
// whatever else this frame draws there); those of drops that have moved are
// copied back from the scenery. False when that cannot be told (the rain was
// replaced, switched off or drawn another way): the whole scenery is copied.
bool Scene::copyRainAgain(std::vector<uint32_t>* kept, const uint8_t* cover)
{
    if (!rainOverScenery_)
        return true;
    if (rainOverScenery_ != rain || !rainOn || rain->version() != rainVersion_)
        return false;
    uint8_t* to = backBuffer->line[0];
    const uint8_t* from = cache_->line[0];
    for (int i = 0; i < rain->count; ++i) {
        int32_t x = 0, y = 0;
        int width = 0;
        if (!rain->setAt(i, x, y, width))
            continue;
        if (width != backBuffer->w)
            return false;
        if (x == rain->drops[i].x && y == rain->drops[i].y) {
            if (kept && !rain->forEachPixelSet(i, [kept](uint32_t p) { kept->push_back(p); }))
                return false;
            continue;
        }
        if (!rain->copyPixelsSet(i, to, from, cover))
            return false;
    }
    return true;
}

// For tests: the back buffer against the scenery, but for the rain's pixels
// left in place.
void Scene::countCopyMismatches(const std::vector<uint32_t>& kept)
{
    const int w = backBuffer->w;
    std::vector<uint8_t> row(w);
    for (int y = 0; y < backBuffer->h; ++y) {
        // A layer kept over the frame stays on these.
        if (static_cast<size_t>(y) < keptRows_.size() && keptRows_[y])
            continue;
        std::memcpy(row.data(), backBuffer->line[y], w);
        for (uint32_t p : kept)
            if (static_cast<int>(p / w) == y)
                row[p % w] = cache_->line[y][p % w];
        if (std::memcmp(row.data(), cache_->line[y], w) != 0)
            ++copyMismatches_;
    }
}

size_t Scene::stillSlots(int maxLayer, bool nothingMoves) const
{
    size_t still = 0;
    while (still < drawList.size() && isStill(drawList[still], maxLayer, nothingMoves))
        ++still;
    return still;
}

bool Scene::cacheHolds(size_t still) const
{
    return cache_ && still == cachedSlots_ && signatureScratch_ == cacheSignature_;
}

long Scene::cachedSceneryReady(int maxLayer, bool nothingMoves)
{
    if (!cacheOn_)
        return -1;
    BITMAP* bb = backBuffer;
    // Another clip would cut the scenery otherwise than the cache was cut.
    if (!bb->clip || bb->cl != 0 || bb->ct != 0 || bb->cr != bb->w || bb->cb != bb->h)
        return -1;
    // With no still scenery the cache is the cleared frame.
    size_t still = stillSlots(maxLayer, nothingMoves);
    scenerySignature(still, maxLayer, signatureScratch_);
    if (nothingMoves) {
        // Every slot goes into the cache only once it has stood unchanged
        // for a frame: while the designer drags a sprite, the area's own
        // scenery alone is kept, as in play, not drawn again every frame.
        const uint64_t h = signatureHash(signatureScratch_);
        const bool stood = h == stillHash_;
        stillHash_ = h;
        if (!stood && !cacheHolds(still)) {
            still = stillSlots(maxLayer, false);
            scenerySignature(still, maxLayer, signatureScratch_);
        }
    } else {
        stillHash_ = 0;
    }
    if (!cacheHolds(still)) {
        if (!cache_) {
            cache_ = create_bitmap_ex(8, bb->w, bb->h);
            if (!cache_)
                return -1;
        }
        clear_to_color(cache_, 0);
        for (size_t i = 0; i < still; ++i)
            drawList[i]->texture->draw(cache_, datafile);
        // Drawing may have looked pieces up again: take the fields as drawn.
        cachedSlots_ = still;
        scenerySignature(still, maxLayer, cacheSignature_);
        ++cacheBuilds_;
        cacheRedrawn_ = true;
    }
    return static_cast<long>(still);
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
    if (clearPending_)
        clearBackBuffer();
    if (backBuffer)
        save_bitmap(kScreenshotPath, backBuffer, palette ? palette : black_palette);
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
        font = nullptr;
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

void Scene::setPaletteByName(const std::string& name)
{
    RGB* found = paletteAt(datafileIndexByName(name.c_str(), DAT_PALETTE));
    if (found)
        palette = found;
    rebuildColours();
}

void Scene::setFontByName(const std::string& name)
{
    FONT* found = fontAt(datafileIndexByName(name.c_str(), DAT_FONT));
    if (found)
        font = found;
}

int32_t Scene::colour(int i) const
{
    if (i < 0 || i >= REFERENCE_COLOUR_COUNT)
        return 0;
    return colours[i];
}

int32_t Scene::datafileIndexByName(const char* name, int type) const
{
    return datafileIndexIn(datafile, name, type);
}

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

bool Scene::addTexture(DrawSlot* slot)
{
    if (!slot || listed_.count(slot))
        return false;
    // A slot put in the list by hand is still found (it is in no other way).
    if (listed_.size() != drawList.size() && std::find(drawList.begin(), drawList.end(), slot) != drawList.end())
        return false;
    if (slot->texture && slot->texture->levelOwned && slot->texture->id == -1)
        slot->texture->id = nextFreeTextureId();
    drawList.push_back(slot);
    listed_.insert(slot);
    return true;
}

void Scene::removeTexture(DrawSlot* slot)
{
    if (listed_.size() == drawList.size() && !listed_.count(slot))
        return;
    listed_.erase(slot);
    auto it = std::find(drawList.begin(), drawList.end(), slot);
    if (it != drawList.end())
        drawList.erase(it);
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
}

void Scene::deleteTexture(Texture* t)
{
    if (!t)
        return;
    for (auto it = drawList.begin(); it != drawList.end(); ++it) {
        DrawSlot* slot = *it;
        if (slot && slot->texture == t && t->levelOwned) {
            drawList.erase(it);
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
    return slot && slot->texture && slot->texture->levelOwned ? slot->texture->id : 0;
}

int32_t aniTextureId(const AnimatedTexture* a) { return a->id; }

} // namespace

int32_t Scene::nextFreeTextureId() const { return smallestFreeId(drawList, levelTextureId); }

std::map<int32_t, Texture*> Scene::textureMap() const
{
    std::map<int32_t, Texture*> m;
    for (DrawSlot* slot : drawList)
        if (slot && slot->texture && slot->texture->levelOwned)
            m[slot->texture->id] = slot->texture;
    return m;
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
    std::map<int32_t, AnimatedTexture*> m;
    for (AnimatedTexture* a : animatedTextures)
        m[a->id] = a;
    return m;
}

void Scene::deleteAnimatedTexture(AnimatedTexture* a)
{
    auto it = std::find(animatedTextures.begin(), animatedTextures.end(), a);
    if (it == animatedTextures.end())
        return;
    animatedTextures.erase(it);
    delete a;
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
    std::vector<AnimatedTexture*> anis;
    anis.swap(animatedTextures);
    std::vector<DrawSlot*> slots;
    slots.swap(drawList);
    listed_.clear();
    std::unordered_set<Texture*> deleted;
    for (DrawSlot* slot : slots) {
        if (!slot || !slot->texture || !slot->texture->levelOwned)
            continue;
        Texture* t = slot->texture;
        if (deleted.insert(t).second)
            delete t;
        delete slot;
    }
    for (AnimatedTexture* a : anis)
        delete a;
    delete rain;
    rain = nullptr;
    rainOverScenery_ = nullptr;
    backHoldsScenery_ = false;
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
    for (int i = 0; i < count && in; ++i) {
        int tx = 0, ty = 0;
        textio::readInt(in, tx);
        textio::readInt(in, ty);
        Texture* t = new Texture();
        t->load(in, datafile);
        if (!in) {
            delete t;
            break;
        }
        t->levelOwned = true;
        t->x = tx;
        t->y = ty;
        t->id = textureIds.take();
        addTexture(new DrawSlot{t});
    }
    textio::readWord(in, word); // "ANI_COUNT="
    int aniCount = 0;
    textio::readInt(in, aniCount);
    FreeIds aniIds(animatedTextures, aniTextureId);
    for (int i = 0; i < aniCount && in; ++i) {
        AnimatedTexture* a = new AnimatedTexture();
        a->load(in, datafile);
        if (!in) {
            delete a;
            break;
        }
        a->id = aniIds.take();
        animatedTextures.push_back(a);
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
