#pragma once

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "runtime/scene/draw_list.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/flipped_picture.h"
#include "runtime/scene/frame_changes.h"
#include "runtime/scene/frame_output.h"
#include "runtime/scene/scene_look.h"
#include "runtime/scene/scenery_painter.h"
#include "runtime/scene/screen_output.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/texture.h"

class AnimatedTexture;
class Rain;

// The window's size, that of every frame.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;

// The program's one graphics context: the back buffer and the screen, the
// frame drawn from the area's scenery, and the rain. What the drawings take
// their pictures, colours and letters from is its SceneLook, the scenery
// (draw list and animated textures) its DrawList, the frame's way to the
// window (back buffer, kept frame, screen, palette fades, screenshot) its
// FrameOutput, the drawing of the scenery and the rain its SceneryPainter;
// the Scene forwards the calls of each that the tree names.
class Scene {
public:
    static Scene* instance();
    // Sets colour depth 8 and a 640x480 window; on failure shows
    // "Error setting graphics mode\n%s\n" and returns null.
    static Scene* create();
    // A Scene around a memory back buffer with no graphics mode, for tests and
    // tools; the screen is `output` (taken over), or a RecordingScreenOutput.
    static Scene* createHeadless(ScreenOutput* output = nullptr);
    static void destroy();

    explicit Scene(ScreenOutput* output); // takes ownership of output
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // ---- the frame's output (held by FrameOutput; the whole path is told
    //      in frame_path.h): the back buffer and its owed clear, the kept
    //      frame and its record of changes, the show
    // The loop's clear, at the start of every tick (owed, not done).
    void clearBackBuffer();
    BITMAP* backBuffer() { return out_.backBuffer(); }
    void fillBackBuffer(int colour) { out_.fillBackBuffer(colour); }
    BITMAP* takeBackBuffer(bool& clearOwed) { return out_.takeBackBuffer(clearOwed); }
    BITMAP* backBufferAsItIs(bool& clearOwed) const { return out_.backBufferAsItIs(clearOwed); }
    FrameChanges& beginReportedFrame();
    const FrameChanges* changesOn(const BITMAP* target) { return out_.changesOn(target); }
    bool backBufferKept() const { return out_.backBufferKept(); }
    bool keptShown() const { return out_.keptShown(); }
    void restoreKeptShown(bool shown) { out_.restoreKeptShown(shown); }
    void show() { out_.show(); }
    // The back buffer's size, that of every frame.
    int32_t width() const { return out_.width(); }
    int32_t height() const { return out_.height(); }
    // The frame caches on or off. On at start; while off, every slot is
    // drawn with Allegro as it stands, and so are the dialogue box, the tile
    // mosaics and the editor's overlays, the rain with fastline: the plain
    // frame the cached one is compared with. Every frame is then whole.
    void setFrameCaches(bool on) { out_.setFrameCaches(on); }
    bool frameCaches() const { return out_.frameCaches(); }

    // ---- the scenery's drawing and the rain (held by SceneryPainter)
    // The draw list's and the rain's report to the frame's record; draw then
    // draws what this said.
    void reportDrawList(int maxLayer, bool nothingMoves = false) { painter_.reportDrawList(maxLayer, nothingMoves); }
    // Draws the draw list in order, stopping after maxLayer (ALL_LAYERS:
    // every layer), then the rain (see SceneryPainter::draw).
    void draw(int maxLayer, bool nothingMoves = false) { painter_.draw(maxLayer, nothingMoves); }
    void drawOn(BITMAP* target, int maxLayer, bool nothingMoves) { painter_.drawOn(target, maxLayer, nothingMoves); }
    // How many times the still scenery has been drawn since start (for tests).
    uint64_t sceneryCacheBuilds() const { return painter_.sceneryCacheBuilds(); }
    // The rain on or off (it is made on the first update while on).
    void setRainOn(bool on) { painter_.setRainOn(on); }
    bool rainOn() const { return painter_.rainOn(); }
    // The rain, made on the first update while on; null before, and after
    // clearAll.
    Rain* rain() const { return painter_.rain(); }
    // One tick of the scenery: animated textures, then the rain.
    void update();

    void restartAnimations();
    // The back buffer with the current palette to "cfg/screenshot.bmp".
    void saveScreenshot() { out_.saveScreenshot(palette()); }

    // ---- the screen's palette (held by FrameOutput)
    void fadeIn(int speed) { out_.fadeIn(palette(), speed); }
    void fadeOut(int speed) { out_.fadeOut(speed); }
    // Makes `palette` the screen's palette at once.
    void applyPalette() { out_.applyPalette(palette()); }
    ScreenOutput* screenOutput() const { return out_.screenOutput(); }

    // ---- datafile, palette, colours and font (held by SceneLook)
    void loadDatafile(const std::string& name) { look_.load(name); }
    // Uses a datafile that the caller owns (tests, tools); the Scene never
    // unloads it. The caller keeps it alive until another datafile is loaded,
    // attachDatafile(nullptr, "") is called or the Scene is destroyed.
    void attachDatafile(DATAFILE* data, const std::string& name) { look_.attach(data, name); }
    DATAFILE* datafile() const { return look_.datafile(); }
    const std::string& datafileName() const { return look_.datafileName(); }
    RGB* palette() const { return look_.palette(); }
    void setPalette(RGB* pal) { look_.setPalette(pal); }
    // The palette or font object of that name in the datafile; false, and
    // the one in use kept, when the datafile holds none of that name.
    bool setPaletteByName(const std::string& name) { return look_.setPaletteByName(name); }
    bool setFontByName(const std::string& name) { return look_.setFontByName(name); }
    FONT* font() const { return look_.font(); }
    // The font of every text from now on (null: Allegro's own).
    void setFont(FONT* f) { look_.setFont(f); }
    // Advanced whenever what every drawing takes its colours, pictures and
    // letters from changes: the datafile, the palette with its colour table,
    // or the font.
    uint64_t lookRevision() const { return look_.revision(); }
    int32_t colour(int i) const { return look_.colour(i); }
    int32_t colour(Colour c) const { return colour(static_cast<int>(c)); }
    // See SceneLook::indexByName and SceneLook::object.
    int32_t datafileIndexByName(const char* name, int type) const { return look_.indexByName(name, type); }
    void* datafileObject(int index, int type) const { return look_.object(index, type); }
    BITMAP* bitmapAt(int index) const { return look_.bitmapAt(index); }
    RGB* paletteAt(int index) const { return look_.paletteAt(index); }
    FONT* fontAt(int index) const { return look_.fontAt(index); }
    SAMPLE* sampleAt(int index) const { return look_.sampleAt(index); }
    MIDI* midiAt(int index) const { return look_.midiAt(index); }
    std::map<int32_t, std::string> bitmapNameMap() const { return look_.bitmapNameMap(); }
    // Changes whenever the datafile is loaded, attached or unloaded.
    uint32_t datafileGeneration() const { return look_.generation(); }
    // Number of objects in the datafile (0 when none).
    int datafileCount() const { return look_.count(); }
    // The datafile's pictures mirrored (see SceneLook::flippedPictures).
    FlippedPictures& flippedPictures() { return look_.flippedPictures(); }
    // The font for every text: font(), or Allegro's built-in font.
    FONT* textFont() const { return look_.textFont(); }

    // ---- draw list, textures and ids (held by DrawList)
    // The slots in draw order as of the last sort, and the animated textures.
    const std::vector<DrawSlot*>& drawList() const { return list_.slots(); }
    const std::vector<AnimatedTexture*>& animatedTextures() const { return list_.animatedTextures(); }
    static bool drawsBefore(const DrawSlot* a, const DrawSlot* b) { return DrawList::drawsBefore(a, b); }
    // Puts the draw list in draw order as a stable sort does (draw calls it).
    void sortDrawList() { list_.sort(); }
    bool addTexture(DrawSlot* slot) { return list_.addTexture(slot); }
    void removeTexture(DrawSlot* slot) { list_.removeTexture(slot); }
    // removeTexture of each, in one pass over the draw list.
    void removeTextures(const std::vector<DrawSlot*>& slots) { list_.removeTextures(slots); }
    void deleteTexture(Texture* t) { list_.deleteTexture(t); }
    Texture* findTexture(int id) const { return list_.findTexture(id); }
    int32_t nextFreeTextureId() const { return list_.nextFreeTextureId(); }
    std::map<int32_t, Texture*> textureMap() const { return list_.textureMap(); }
    AnimatedTexture* findAnimatedTexture(int id) const { return list_.findAnimatedTexture(id); }
    int32_t nextFreeAnimatedTextureId() const { return list_.nextFreeAnimatedTextureId(); }
    std::map<int32_t, AnimatedTexture*> animatedTextureMap() const { return list_.animatedTextureMap(); }
    void deleteAnimatedTexture(AnimatedTexture* a) { list_.deleteAnimatedTexture(a); }
    // Takes the animated texture into the area's list (it owns it from now).
    void addAnimatedTexture(AnimatedTexture* a) { list_.addAnimatedTexture(a); }
    // Advanced whenever anything draw draws may have changed: what the draw
    // list draws (see DrawList::revision), or the rain turned on or off,
    // made, moved or gone.
    uint64_t drawnRevision() const { return painter_.drawnRevision(); }
    // The draw list emptied (see DrawList::clearAll), and the rain gone.
    void clearAll();

    // ---- area-file section: the rain word, then the draw list's part (see
    //      DrawList::load)
    void load(std::istream& in);
    // False when the stream fails or a texture or record would not read back.
    bool save(std::ostream& out, int indent) const;

private:
    FrameOutput out_;
    SceneLook look_;
    DrawList list_;
    // Draws list_ with look_ on out_: declared after them.
    SceneryPainter painter_;
};
