#pragma once

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "runtime/scene/draw_slot.h"
#include "runtime/scene/screen_output.h"

class Texture;
class AnimatedTexture;
class Rain;

constexpr int REFERENCE_COLOUR_COUNT = 22;
// The 22 fixed colours (red, green, blue on Allegro's 0..63 scale) that every
// line, box and text takes its colour from through Scene::colour.
extern const int REFERENCE_COLOURS[REFERENCE_COLOUR_COUNT][3];

// The program's one graphics context: back buffer, loaded datafile, palette
// and colour table, font, and the area's scenery (draw list, animated
// textures, rain).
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

    // ---- frame
    void clearBackBuffer();
    // The clear the loop asks for before an update that, as a rule, draws
    // nothing into the back buffer: it is left to the frame, whose cached
    // scenery is copied over the old frame where it would have been composed
    // over a cleared one. Whatever touches the back buffer first through
    // Allegro (drawing or reading a pixel, a blit, a text) finds it cleared,
    // and so do draw, show and saveScreenshot; code that writes the lines
    // directly must call clearBackBuffer first. With the frame caches off,
    // or a back buffer that is not an 8-bit memory bitmap, it clears at once.
    void clearBeforeDrawing();
    bool clearIsPending() const { return clearPending_; }
    // For tests: after each frame that copied only the lines drawn on since
    // the last, compare the whole back buffer with the cached scenery and
    // count the lines that differ (a drawing that went unnoted).
    void checkSceneryCopies(bool on) { checkCopies_ = on; }
    uint64_t partialSceneryCopies() const { return partialCopies_; }
    uint64_t sceneryCopyMismatches() const { return copyMismatches_; }
    // Draws the draw list in order, stopping after maxLayer (-1: every layer),
    // then the rain. nothingMoves: as a rule no slot changes from one frame to
    // the next (the editor, where sprites stand still), so every slot, not
    // only the area's own scenery, may be kept in the cached scenery; the
    // cache's check still draws it again whenever one did change.
    void draw(int maxLayer, bool nothingMoves = false);
    void show();
    // One tick of the scenery: animated textures, then the rain.
    void update();
    // The frame's caches: what each frame would draw again unchanged is kept
    // from an earlier frame and copied. The area's still scenery (the
    // level-owned textures that sort before the first slot that moves or can
    // change) is drawn once into a cached bitmap and each frame starts with
    // one copy of it; the cache checks its inputs on every frame (the slots
    // and every field that drawing reads, the datafile, the palette, the layer
    // limit) and draws again when any of them differs. Every cache of the
    // frame (the scenery's, the sprites', the dialogue box's, the editor's
    // overlays') follows this one switch and keeps the frame the same, pixel
    // for pixel, as with the caches off. On at start; while off, everything
    // is drawn with Allegro as it stands and the caches are left as they are,
    // and the rain draws every streak with fastline (with the caches on, a
    // streak wholly inside the back buffer is set from fastline's own shape).
    void setFrameCaches(bool on);
    bool frameCaches() const { return cacheOn_; }
    // How many times the cache has been drawn since start (for tests).
    uint64_t sceneryCacheBuilds() const { return cacheBuilds_; }

    // For code that writes rows of a memory bitmap directly (see claimRows):
    // when bmp is the back buffer whose lines the Scene watches, does for
    // the rows y0 <= y < y1 (within it) what its line access would do for
    // each, and returns true; false when the rows must be asked for one by one.
    // Given the columns x0 <= x < x1 that the rows are written in, only those
    // are copied again from the scenery and looked at by the show.
    static bool claimBackBufferRows(BITMAP* bmp, int y0, int y1, int x0 = 0, int x1 = 1 << 30);

    // ---- a layer kept over the frame
    // A drawing put over everything drawn before it, the same pixels frame
    // after frame while its token stays (the editor's overlays). Announced
    // before the frame is drawn, by the one who puts it there later in the
    // same frame with that token: the lines it covered that nothing drew on
    // since still hold the scenery with the layer over it and are neither
    // copied again nor given the layer again.
    void announceKeptLayer(const void* owner, uint64_t token);
    // Around putting the layer on the back buffer: begin gives, row by row,
    // whether the row needs it (null: every row does); end says which rows
    // the layer covers. Its writes are not noted as drawn, and on the rows
    // that do not need it, where the same layer put again gives the same
    // pixels, not as changed either. cover, when given, is a bitmap of the
    // back buffer's size, its lines one after another, whose pixels are not 0
    // exactly where the layer sets one, left as it is while the token stays:
    // the layer then stays on its lines while the rain moves under it, the
    // rain keeping off the layer's pixels there.
    const uint8_t* beginKeptLayer(const void* owner, uint64_t token);
    void endKeptLayer(const void* owner, uint64_t token, const std::vector<uint8_t>& rowsCovered,
                      const BITMAP* cover = nullptr);
    // How many rows, over every frame since start, held the kept layer
    // from the frame before (for tests).
    uint64_t layerRowsKept() const { return layerRowsKept_; }
    void restartAnimations();
    // The back buffer with the current palette to "cfg/screenshot.bmp".
    void saveScreenshot();

    // ---- the screen's palette
    void fadeIn(int speed);
    void fadeOut(int speed);
    // Makes `palette` the screen's palette at once.
    void applyPalette();
    ScreenOutput* screenOutput() const { return output_.get(); }

    // ---- datafile, palette, colours and font
    void loadDatafile(const std::string& name);
    // Uses a datafile that the caller owns (tests, tools); the Scene never
    // unloads it. The caller keeps it alive until another datafile is loaded,
    // attachDatafile(nullptr, "") is called or the Scene is destroyed.
    void attachDatafile(DATAFILE* data, const std::string& name);
    void setPalette(RGB* pal);
    void setPaletteByName(const std::string& name);
    void setFontByName(const std::string& name);
    int32_t colour(int i) const;
    // Position of the first object of the given type (DAT_BITMAP, DAT_PALETTE,
    // DAT_FONT, DAT_SAMPLE, DAT_MIDI) whose NAME equals name without regard to
    // case; -1 for the empty name, no datafile or no such object.
    int32_t datafileIndexByName(const char* name, int type) const;
    // The one checked accessor: the object's data, or null unless a datafile is
    // loaded, index is in range and the object has the given type.
    void* datafileObject(int index, int type) const;
    BITMAP* bitmapAt(int index) const;
    RGB* paletteAt(int index) const;
    FONT* fontAt(int index) const;
    SAMPLE* sampleAt(int index) const;
    MIDI* midiAt(int index) const;
    // Changes whenever the datafile is loaded, attached or unloaded.
    uint32_t datafileGeneration() const { return generation_; }
    // Number of objects in the datafile (0 when none).
    int datafileCount() const { return datafileCount_; }
    // The font for every text: `font`, or Allegro's built-in font.
    FONT* textFont() const;

    // ---- draw list, textures and ids
    bool addTexture(DrawSlot* slot);
    void removeTexture(DrawSlot* slot);
    // removeTexture of each, in one pass over the draw list.
    void removeTextures(const std::vector<DrawSlot*>& slots);
    void deleteTexture(Texture* t);
    Texture* findTexture(int id) const;
    int32_t nextFreeTextureId() const;
    std::map<int32_t, Texture*> textureMap() const;
    AnimatedTexture* findAnimatedTexture(int id) const;
    int32_t nextFreeAnimatedTextureId() const;
    std::map<int32_t, AnimatedTexture*> animatedTextureMap() const;
    void deleteAnimatedTexture(AnimatedTexture* a);
    std::map<int32_t, std::string> bitmapNameMap() const;
    void clearAll();

    // ---- area-file section
    void load(std::istream& in);
    // False when the stream fails or a texture or record would not read back.
    bool save(std::ostream& out, int indent) const;

    int32_t width;
    int32_t height;
    DATAFILE* datafile;
    RGB* palette;
    std::vector<DrawSlot*> drawList;
    std::vector<AnimatedTexture*> animatedTextures;
    BITMAP* backBuffer;
    FONT* font;
    bool rainOn;
    Rain* rain;
    int32_t colours[REFERENCE_COLOUR_COUNT];
    std::string datafileName;

private:
    void rebuildColours();
    void unloadDatafile();
    void datafileChanged();
    bool datafileHolds(const void* object) const;
    // Copies the cached scenery into the back buffer when it fits the sorted
    // draw list; returns how many leading slots it stands for (0: none).
    size_t drawCachedScenery(int maxLayer, bool nothingMoves);
    // How many slots the cache holds (0: none, the cache is the cleared
    // frame), drawn again first if its inputs changed; -1 when it cannot
    // serve this frame.
    long cachedSceneryReady(int maxLayer, bool nothingMoves);
    // The cache stands for the first `still` slots as signatureScratch_ has them.
    bool cacheHolds(size_t still) const;
    // How many leading slots of the sorted draw list the cache may stand for.
    size_t stillSlots(int maxLayer, bool nothingMoves) const;
    // The back buffer's line access, standing in for its own while a clear
    // is pending (reads and writes) or while it holds the cached scenery
    // (writes, each line noted).
    static uintptr_t lineAccess(BITMAP* bmp, int line);
    void noteLineDrawn(const BITMAP* bmp, int line);
    bool layerChanges(size_t row) const;
    void noteDrawn(size_t row, int left, int right);
    void noteChanged(size_t row, int left, int right);
    void watchBackBuffer(bool reads);
    void unwatchBackBuffer();
    // cover: where the rain keeps off (see endKeptLayer), or null.
    bool copyRainAgain(std::vector<uint32_t>* kept, const uint8_t* cover);
    enum RainMoves { RAIN_STILL, RAIN_MOVED, RAIN_UNKNOWN };
    RainMoves rainMovesSinceShown();
    void dropKeptLayerRows();
    void countCopyMismatches(const std::vector<uint32_t>& kept);
    // The fields of the first n slots that drawing depends on, into out.
    void scenerySignature(size_t n, int maxLayer, std::vector<int64_t>& out) const;
    void dropSceneryCache();

    // The slots of the draw list, for telling at once whether one is listed.
    std::unordered_set<const DrawSlot*> listed_;

    std::unique_ptr<ScreenOutput> output_;
    bool ownsDatafile_ = false;
    int datafileCount_ = 0;
    uint32_t generation_ = 0;

    bool cacheOn_ = true;
    uint64_t stillHash_ = 0; // every slot's fields in the last frame where nothing moves, hashed
    bool clearPending_ = false;
    // The back buffer's own line access, while lineAccess stands in.
    bool watching_ = false;
    void* savedWriteBank_ = nullptr;
    void* savedReadBank_ = nullptr;
    // The back buffer is the cached scenery but for the lines noted here.
    bool backHoldsScenery_ = false;
    std::vector<uint8_t> linesDrawn_;
    std::vector<ScreenOutput::Span> drawnColumns_; // the columns of each line drawn on
    // Which drawing of the cache the back buffer holds (its count of builds).
    uint64_t backScenery_ = 0;
    // The drawing of the cache the frame shown last was drawn over (0: none,
    // or with rain whose places were not known), and the lines written since
    // it was shown.
    uint64_t shownScenery_ = 0;
    std::vector<uint8_t> changedSinceShown_;
    std::vector<ScreenOutput::Span> changedColumns_; // and their columns
    // The layer kept over the frame: the one put there last and the lines it
    // covers there (with nothing drawn over it since: the scenery and the
    // layer), the one announced for this frame, the lines it stayed on.
    const void* layerOwner_ = nullptr;
    uint64_t layerToken_ = 0;
    std::vector<uint8_t> layerRows_;
    const BITMAP* layerCover_ = nullptr;
    // The cover the rain keeps off this frame, the layer staying over moving rain.
    const BITMAP* rainCover_ = nullptr;
    const void* announcedLayer_ = nullptr;
    uint64_t announcedToken_ = 0;
    std::vector<uint8_t> keptRows_;
    std::vector<uint8_t> neededRows_;
    // While the layer is put on: the rows it goes on (null: every row).
    const uint8_t* layerNeeded_ = nullptr;
    std::vector<uint8_t> rainLeft_; // rows the rain leaves alone under the kept layer
    bool layerKept_ = false;
    uint64_t layerRowsKept_ = 0;
    bool layerApplied_ = false;
    bool applyingLayer_ = false;
    std::vector<int32_t> shownRain_; // x, y of each drop the frame shown last drew
    std::vector<ScreenOutput::Box> rainBoxes_; // the streaks that moved since
    std::vector<uint8_t> rowsToShow_;
    // The rain the last frame drew over the scenery, and its drops' version.
    const Rain* rainOverScenery_ = nullptr;
    uint32_t rainVersion_ = 0;
    bool cacheRedrawn_ = false;
    bool checkCopies_ = false;
    uint64_t partialCopies_ = 0;
    uint64_t copyMismatches_ = 0;
    BITMAP* cache_ = nullptr;
    size_t cachedSlots_ = 0;
    std::vector<int64_t> cacheSignature_;
    std::vector<int64_t> signatureScratch_;
    uint64_t cacheBuilds_ = 0;
};

// Checked access to any datafile array (the Scene's accessors use the same
// rules): the object's data when 0 <= index < its object count and the type
// matches, else null. Walks the array to its end marker.
void* datafileObjectIn(const DATAFILE* data, int index, int type);
// The first object of the type whose NAME matches without regard to case; -1 if none.
int32_t datafileIndexIn(const DATAFILE* data, const char* name, int type);
