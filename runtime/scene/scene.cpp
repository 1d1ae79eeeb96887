#include "runtime/scene/scene.h"

#include <istream>
#include <ostream>
#include <string>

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
    while (still < drawList().size() && isStill(drawList()[still], maxLayer, nothingMoves)) {
        fetchSlotsAhead(drawList(), still);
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
        still = scenery_->ready(drawList(), slots, datafile(), datafileGeneration(), target->w, target->h);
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
    for (AnimatedTexture* a : animatedTextures())
        a->applyPosition();
    sortDrawList();
    if (!target)
        return;
    const size_t first = drawStillScenery(target, maxLayer, nothingMoves, clearOwed);
    // With nothing more to draw (the slots without a texture sort last) the
    // clear stays owed, for whatever draws next.
    const bool more =
        (first < drawList().size() && drawList()[first] && drawList()[first]->texture) || (rainOn && rain);
    if (clearOwed && more) {
        clear_to_color(target, 0);
        clearOwed = false;
    }
    // The still slots that end the list (and the empty ones, which sort
    // last and draw nothing) go over what moves as one drawing.
    size_t front = drawList().size(), frontTextures = 0;
    if (stillCached(target))
        for (; front > first; --front) {
            const DrawSlot* slot = drawList()[front - 1];
            if (slot && slot->texture && !isStill(slot, maxLayer, nothingMoves))
                break;
            frontTextures += slot && slot->texture ? 1 : 0;
        }
    if (frontTextures == 0)
        front = drawList().size();
    for (size_t i = first; i < front; ++i) {
        fetchSlotsAhead(drawList(), i);
        fetchPiecesAhead(drawList(), i);
        DrawSlot* slot = drawList()[i];
        if (!slot || !slot->texture)
            continue;
        if (maxLayer != ALL_LAYERS && slot->texture->layer > maxLayer)
            break;
        slot->texture->draw(target, datafile());
    }
    if (front < drawList().size()) {
        if (scenery_->readyFront(drawList(), front, datafile(), datafileGeneration(), target->w, target->h))
            scenery_->putFrontOn(target);
        else
            for (size_t i = front; i < drawList().size(); ++i)
                if (drawList()[i] && drawList()[i]->texture)
                    drawList()[i]->texture->draw(target, datafile());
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
    for (AnimatedTexture* a : animatedTextures())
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
    for (AnimatedTexture* a : animatedTextures())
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

// ---------------------------------------------------------------- scenery

void Scene::clearAll()
{
    list_.clearAll();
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
    list_.load(in, datafile());
}

bool Scene::save(std::ostream& out, int indent) const
{
    out << "RAIN_EFFECT= " << (rainOn ? "ON \n" : "OFF \n");
    return list_.save(out, indent);
}
