#include "editor/ani_texture_mode.h"

#include <cstdint>
#include <fstream>
#include <string>

#include "editor/answer_checks.h"
#include "ipc/ipc_packet.h"
#include "runtime/core/geometry.h"
#include "runtime/core/text_io.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/scene.h"

namespace {

constexpr int32_t DEFAULT_LAYER = 5;
constexpr int32_t MIN_LAYER = 0;
// A key with auto-repeat acts on its press and on every tick from its 40th held tick on.
constexpr int REPEAT_AFTER_TICKS = 40;

constexpr int SCREEN_W_PIXELS = 640;
constexpr int SCREEN_H_PIXELS = 480;

constexpr int COLOUR_WHITE = 0;
constexpr int COLOUR_YELLOW = 5;
constexpr int COLOUR_GREEN = 8;

const char LOAD_TITLE[] = "Load AniTexture";
const char LOAD_FILTER[] = "AniTexture Files (*.txa)|*.txa|All Files (*.*)|*.*||";

bool pressed(const Input* in, int k) { return in && in->wasPressed(k); }

bool repeating(const Input* in, int k) { return in && (in->wasPressed(k) || in->heldAtLeast(k, REPEAT_AFTER_TICKS)); }

bool keyDown(const Input* in, int k) { return in && in->down[k]; }

// The bounds hold the point, the right and bottom edge excluded (picking).
bool holdsExclusive(const PixelRect& b, long long px, long long py)
{
    return b.x <= px && px < static_cast<long long>(b.x) + b.width && b.y <= py &&
           py < static_cast<long long>(b.y) + b.height;
}

// The bounds hold the point, every edge included (starting a drag).
bool holdsInclusive(const PixelRect& b, long long px, long long py)
{
    return b.x <= px && px <= static_cast<long long>(b.x) + b.width && b.y <= py &&
           py <= static_cast<long long>(b.y) + b.height;
}

// A drawing coordinate held well outside the screen, so that a position far
// off it (a damaged area file may hold any number) neither overflows nor
// changes what is visible.
int screenCoord(long long v)
{
    constexpr long long LIMIT = 1 << 20;
    return static_cast<int>(v < -LIMIT ? -LIMIT : (v > LIMIT ? LIMIT : v));
}

// The corners of the box drawn around b.
struct Box {
    int x1, y1, x2, y2;
};
Box outlineOf(const PixelRect& b)
{
    const long long x = b.x, y = b.y;
    return {screenCoord(x), screenCoord(y), screenCoord(x + b.width - 1), screenCoord(y + b.height - 1)};
}

void outline(BITMAP* bmp, const PixelRect& b, int colour)
{
    const Box o = outlineOf(b);
    rect(bmp, o.x1, o.y1, o.x2, o.y2, colour);
}

// v + d, held within the 32-bit range.
int32_t movedBy(int32_t v, int32_t d)
{
    const long long r = static_cast<long long>(v) + d;
    return static_cast<int32_t>(r < INT32_MIN ? INT32_MIN : (r > INT32_MAX ? INT32_MAX : r));
}

} // namespace

AniTextureMode* AniTextureMode::instance_ = nullptr;

AniTextureMode* AniTextureMode::instance() { return instance_; }

AniTextureMode* AniTextureMode::create()
{
    if (!instance_)
        instance_ = new AniTextureMode();
    return instance_;
}

void AniTextureMode::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

AniTextureMode::AniTextureMode()
    : selectedId(-1), baseX(-1), baseY(-1), layer(DEFAULT_LAYER), selected(nullptr), dragX(-1), dragY(-1)
{
    setAddMode(false);
}

AniTextureMode::~AniTextureMode()
{
    // The animated textures belong to the Scene: only the copy of the map goes.
    aniTextures.clear();
}

bool AniTextureMode::enter()
{
    if (Scene* scene = Scene::instance())
        aniTextures = scene->animatedTextureMap();
    else
        aniTextures.clear();
    stillChanged();
    return true;
}

void AniTextureMode::reset()
{
    setAddMode(false);
    setSelectedId(-1);
    baseX = -1;
    baseY = -1;
    setLayer(DEFAULT_LAYER);
    selected = nullptr;
}

int32_t AniTextureMode::drawLayerLimit() const { return addMode ? layer : ALL_LAYERS; }

AnimatedTexture* AniTextureMode::aniTextureAt(int32_t x, int32_t y) const
{
    for (const auto& entry : aniTextures) {
        AnimatedTexture* a = entry.second;
        if (a && holdsExclusive(a->bounds(), x, y))
            return a;
    }
    return nullptr;
}

void AniTextureMode::select(AnimatedTexture* a)
{
    selected = a;
    setSelectedId(a->id);
    baseX = a->x;
    baseY = a->y;
    setLayer(a->layer);
}

void AniTextureMode::deselect()
{
    selected = nullptr;
    setSelectedId(-1);
    baseX = -1;
    baseY = -1;
}

void AniTextureMode::changeLayer()
{
    const Input* in = Input::instance();
    // A layer taken from a selection may lie outside 0..100: K and L bring it
    // back within the range.
    if (repeating(in, KEY_K)) {
        setLayer(layer > MIN_LAYER ? layer - 1 : MIN_LAYER);
        if (selected)
            selected->setLayer(layer);
    }
    if (repeating(in, KEY_L)) {
        setLayer(layer < answer_checks::MAX_LAYER ? layer + 1 : answer_checks::MAX_LAYER);
        if (selected)
            selected->setLayer(layer);
    }
}

void AniTextureMode::update()
{
    if (addMode)
        updateAdd();
    else
        updateView();
}

void AniTextureMode::updateView()
{
    const Input* in = Input::instance();
    const Mouse* mouse = Mouse::instance();
    const int32_t mx = mouse ? mouse->x : 0;
    const int32_t my = mouse ? mouse->y : 0;
    const bool leftDown = mouse && mouse->left;
    const bool leftPress = mouse && mouse->leftHeld == 1;
    const bool rightPress = mouse && mouse->rightHeld == 1;
    const bool shift = keyDown(in, KEY_LSHIFT);

    if (!leftDown) {
        dragX = -1;
        dragY = -1;
    }

    if (leftPress) {
        if (AnimatedTexture* a = aniTextureAt(mx, my))
            select(a);
    }

    // After the pick, so that one shifted click selects and grabs.
    if (leftPress && shift && selected && holdsInclusive(selected->bounds(), mx, my)) {
        dragX = mx;
        dragY = my;
    }

    if (shift && leftDown && dragX != -1 && dragY != -1) {
        const int32_t dx = mx - dragX;
        const int32_t dy = my - dragY;
        dragX = mx;
        dragY = my;
        if (selected) {
            baseX = movedBy(baseX, dx);
            baseY = movedBy(baseY, dy);
            selected->setPosition(baseX, baseY);
            // Its frame moves now, in the tick, not when a frame is drawn
            // (the kept frame is not drawn again unless a revision moves on).
            selected->applyPosition();
        }
    }

    if (rightPress) {
        deselect();
        dragX = -1;
        dragY = -1;
    }

    if (pressed(in, KEY_TAB) && !aniTextures.empty()) {
        auto next = selected ? aniTextures.upper_bound(selectedId) : aniTextures.begin();
        if (next == aniTextures.end())
            next = aniTextures.begin();
        if (next->second)
            select(next->second);
    }

    changeLayer();

    if (pressed(in, KEY_DEL) && selected) {
        auto found = aniTextures.find(selectedId);
        if (found != aniTextures.end()) {
            if (Scene* scene = Scene::instance())
                scene->deleteAnimatedTexture(found->second);
            enter();
            deselect();
        }
    }

    if (pressed(in, KEY_F4))
        loadFromFile();
}

void AniTextureMode::updateAdd()
{
    if (!selected) {
        setAddMode(false);
        return;
    }
    const Mouse* mouse = Mouse::instance();
    const int32_t mx = mouse ? mouse->x : 0;
    const int32_t my = mouse ? mouse->y : 0;

    selected->setPosition(mx, my);
    // Its frame follows the mouse now, in the tick.
    selected->applyPosition();

    if (mouse && mouse->leftHeld == 1) {
        baseX = mx;
        baseY = my;
        setAddMode(false);
        enter();
        dragX = -1;
        dragY = -1;
    }

    changeLayer();
}

void AniTextureMode::loadFromFile()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;

    ipc::InputStringRecord record{};
    ipc::writeText(record.title, LOAD_TITLE);
    ipc::writeText(record.filter, LOAD_FILTER);
    if (!editorForms()->inputString(record))
        return;

    // The name is kept as the animated texture's file reference and written
    // into the area as one word, so only a name that reads back is taken.
    const std::string name = ipc::readText(record.text);
    if (!textio::isWritableWord(name))
        return;
    std::ifstream file;
    if (!textio::openBoundedForRead(file, "data", name))
        return;

    AnimatedTexture* a = new AnimatedTexture();
    a->load(file, scene->datafile());
    file.close();

    selected = a;
    a->id = scene->nextFreeAnimatedTextureId();
    a->setLayer(layer);
    a->fileName = name;

    a->update();
    const Mouse* mouse = Mouse::instance();
    a->setPosition(mouse ? mouse->x : 0, mouse ? mouse->y : 0);
    scene->addAnimatedTexture(a);

    enter();
    baseX = -1;
    baseY = -1;
    setSelectedId(a->id);
    setAddMode(true);
}

void AniTextureMode::drawStill(BITMAP* bmp)
{
    const Scene* scene = Scene::instance();
    if (!bmp || !scene)
        return;
    if (selectedId == -1) {
        const int yellow = scene->colour(COLOUR_YELLOW);
        for (const auto& entry : aniTextures)
            if (entry.second)
                outline(bmp, entry.second->bounds(), yellow);
    }
}

void AniTextureMode::drawMoving(BITMAP* bmp)
{
    const Scene* scene = Scene::instance();
    if (!bmp || !scene)
        return;
    const Mouse* mouse = Mouse::instance();
    const int32_t mx = mouse ? mouse->x : 0;
    const int32_t my = mouse ? mouse->y : 0;
    const int white = scene->colour(COLOUR_WHITE);
    const int yellow = scene->colour(COLOUR_YELLOW);
    const int green = scene->colour(COLOUR_GREEN);

    if (addMode) {
        hline(bmp, 0, my, SCREEN_W_PIXELS, green);
        vline(bmp, mx, 0, SCREEN_H_PIXELS, green);
    }

    rect(bmp, mx - 1, my - 1, mx + 1, my + 1, green);

    texts_.clear();
    texts_.text(RecordedTexts::Align::LEFT, 1, 1, white,
                addMode ? "ANI TEXTURE ADD MODE" : "ANI TEXTURE VIEW MODE  (Hit F4 to load an ANI texture)");

    if (selected) {
        texts_.textf(RecordedTexts::Align::LEFT, 1, 470, white,
                     "ID: %d  X: %d  Y: %d  LAYER: %d  M: %d/%d   NO. of TEXT: %d", selected->id, selected->x.get(),
                     selected->y.get(), selected->layer.get(), selected->velocityX, selected->velocityY,
                     static_cast<int>(selected->frames.size()));
        const Box o = outlineOf(selected->bounds());
        texts_.box(o.x1, o.y1, o.x2, o.y2, yellow);
        if (baseX != -1 && baseY != -1) {
            const long long x = selected->x, y = selected->y;
            texts_.box(screenCoord(x - 2), screenCoord(y - 2), screenCoord(x + 2), screenCoord(y + 2), white);
        }
    } else {
        texts_.textf(RecordedTexts::Align::LEFT, 1, 470, white, "ID: ???  LAYER: %d", layer.get());
    }
    texts_.drawOn(bmp, textLayer_);
}
