#include "editor/texture_mode.h"

#include <climits>
#include <iterator>

#include "editor/answer_checks.h"
#include "editor/texture_records.h"
#include "ipc/form_names.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"

TextureMode* TextureMode::instance_ = nullptr;

namespace {

// A key with auto-repeat acts on its press tick and on every tick from its
// 40th held tick on.
constexpr int REPEAT_TICKS = 40;
constexpr int LAYER_MIN = 0;

bool pressed(int k)
{
    Input* in = Input::instance();
    return in && in->wasPressed(k);
}

bool repeated(int k)
{
    Input* in = Input::instance();
    return in && (in->wasPressed(k) || in->heldAtLeast(k, REPEAT_TICKS));
}

bool isDown(int k)
{
    Input* in = Input::instance();
    return in && k >= 0 && k < INPUT_KEY_COUNT && in->down[k];
}

Scene* scene() { return Scene::instance(); }

DATAFILE* sceneDatafile()
{
    Scene* s = scene();
    return s ? s->datafile() : nullptr;
}

// The mouse as this tick sees it; all zero while there is no mouse.
struct MouseState {
    int32_t x = 0, y = 0;
    bool left = false;
    int32_t leftHeld = 0, rightHeld = 0;
    int32_t wheelDelta = 0;
};

MouseState mouseState()
{
    MouseState s;
    if (Mouse* m = Mouse::instance()) {
        s.x = m->x;
        s.y = m->y;
        s.left = m->left;
        s.leftHeld = m->leftHeld;
        s.rightHeld = m->rightHeld;
        s.wheelDelta = m->wheel - m->prevWheel;
    }
    return s;
}

// A drawing coordinate: far beyond the screen but clear of overflow in
// Allegro's clipping.
int coord(long long v)
{
    constexpr long long LIMIT = 1000000;
    return static_cast<int>(v > LIMIT ? LIMIT : (v < -LIMIT ? -LIMIT : v));
}

// Edges included: the test that starts a drag.
bool withinInclusive(const PixelRect& r, int32_t x, int32_t y)
{
    return r.x <= x && x <= static_cast<long long>(r.x) + r.width && r.y <= y &&
           y <= static_cast<long long>(r.y) + r.height;
}

// Positions, offsets and piece offsets may hold any value a form or a file
// gave them: moving them saturates instead of overflowing.
int32_t moved(int32_t v, long long d)
{
    const long long r = static_cast<long long>(v) + d;
    return static_cast<int32_t>(r > INT32_MAX ? INT32_MAX : (r < INT32_MIN ? INT32_MIN : r));
}

FlipMode nextFlip(FlipMode f)
{
    switch (f) {
    case FlipMode::N: return FlipMode::V;
    case FlipMode::V: return FlipMode::H;
    case FlipMode::H: return FlipMode::VH;
    default: return FlipMode::N;
    }
}

int32_t colour(int i)
{
    Scene* s = scene();
    return s ? s->colour(i) : 0;
}

int outlineColour(const Texture& t) { return colour(t.type == TextureType::TILED ? 4 : 5); }

// The corners of the box drawn around r.
struct Box {
    int x1, y1, x2, y2;
};
Box outlineOf(const PixelRect& r)
{
    return {coord(r.x), coord(r.y), coord(static_cast<long long>(r.x) + r.width - 1),
            coord(static_cast<long long>(r.y) + r.height - 1)};
}

void outline(BITMAP* bmp, const PixelRect& r, int c)
{
    const Box o = outlineOf(r);
    rect(bmp, o.x1, o.y1, o.x2, o.y2, c);
}

void outline(RecordedTexts& out, const PixelRect& r, int c)
{
    const Box o = outlineOf(r);
    out.box(o.x1, o.y1, o.x2, o.y2, c);
}

// The texture's fields and pieces in a new texture whose pieces are looked up
// again by name: what the texture would become through its record, without
// the record's limits on piece count and name length.
constexpr RecordedTexts::Align LEFT = RecordedTexts::Align::LEFT;
constexpr RecordedTexts::Align RIGHT = RecordedTexts::Align::RIGHT;

Texture* resolvedCopy(const Texture& t)
{
    Texture* c = new Texture();
    c->setId(t.id);
    c->setPosition(t.x, t.y);
    c->setOffset(t.offsetX, t.offsetY);
    c->setLayer(t.layer);
    c->setType(t.type);
    c->setTiles(t.tilesAcross, t.tilesDown);
    DATAFILE* datafile = sceneDatafile();
    for (const TexturePiece* p : t.pieces) {
        TexturePiece* q = new TexturePiece();
        q->setPosition(p->x, p->y);
        q->setFlip(p->flip);
        q->setName(p->name, datafile);
        c->addPiece(q);
    }
    return c;
}

const char* typeWord(TextureType type, char* buf, size_t size, const Texture& t)
{
    switch (type) {
    case TextureType::NORMAL: return "NORMAL";
    case TextureType::TILED: snprintf(buf, size, "TILE [%d,%d]", t.tilesAcross.get(), t.tilesDown.get()); return buf;
    case TextureType::PRIORITY: return "PRIORITY";
    default: return "UNKNOWN";
    }
}

const char TEXTURE_FILTER[] = "Texture Files (*.txt)|*.txt|All Files (*.*)|*.*||";

// An answer whose piece names the form should have refused is not taken: the
// first such name is shown and false returned. A name that does not read
// back as one word would make every later save of the area fail.
bool pieceNamesUsable(const ipc::TextureRecord& record, const char* caption)
{
    for (int i = 0; i < ipc::pieceCountOf(record); ++i) {
        const std::string message =
            ipc::nameMessage("Pic String", ipc::readText(record.pieces[i].name), ipc::MAX_PICTURE_NAME);
        if (!message.empty()) {
            editorForms()->showMessageBox(message, caption, 0);
            return false;
        }
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ singleton

TextureMode* TextureMode::instance() { return instance_; }

TextureMode* TextureMode::create()
{
    if (!instance_)
        instance_ = new TextureMode();
    return instance_;
}

void TextureMode::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

TextureMode::TextureMode()
    : pieceAttached(false), editingLevelTexture(false), selectedId(-1), currentPieceIndex(0), baseX(-1), baseY(-1),
      layer(5), currentBitmapIndex(0), drawSlot(new DrawSlot()), buildTexture(nullptr), currentPiece(nullptr),
      dragModifier(-1), dragX(-1), dragY(-1), shownBitmapIndex(0), bitmapListCountdown(0), showOverlay(true)
{
    if (Scene* s = scene())
        s->addTexture(drawSlot);
}

TextureMode::~TextureMode()
{
    // The slot and a texture under construction that the mode owns are the
    // mode's alone: they go with it rather than outlive it unreachable.
    if (drawSlot) {
        if (Scene* s = scene())
            s->removeTexture(drawSlot);
        delete drawSlot;
        drawSlot = nullptr;
    }
    dropBuildTexture();
    textures.clear();
    bitmapNames.clear();
}

// ------------------------------------------------------------------ lifecycle

void TextureMode::dropBuildTexture()
{
    if (!editingLevelTexture)
        delete buildTexture;
    editingLevelTexture = false;
    buildTexture = nullptr;
    currentPiece = nullptr;
}

bool TextureMode::enter()
{
    Scene* s = scene();
    textures = s ? s->textureMap() : std::map<int32_t, Texture*>();
    stillChanged();
    bitmapNames = s ? s->bitmapNameMap() : std::map<int32_t, std::string>();
    currentBitmapIndex = bitmapNames.empty() ? 0 : bitmapNames.begin()->first;
    shownBitmapIndex = currentBitmapIndex;
    if (!drawSlot)
        drawSlot = new DrawSlot();
    drawSlot->show(nullptr);
    dropBuildTexture();
    setShowOverlay(true);
    if (s)
        s->addTexture(drawSlot);
    return true;
}

void TextureMode::reset()
{
    setSelectedId(-1);
    baseX = baseY = -1;
    setAddMode(false);
    pieceAttached = false;
    setShowOverlay(true);
    currentPieceIndex = 0;
    setLayer(5);
    if (drawSlot)
        drawSlot->show(nullptr);
    dropBuildTexture();
}

int32_t TextureMode::drawLayerLimit() const { return addMode ? layer : ALL_LAYERS; }

Texture* TextureMode::textureAt(int32_t x, int32_t y, int32_t afterId) const
{
    return textureAtIn(textures, x, y, afterId);
}

// ------------------------------------------------------------------ the tick

void TextureMode::update()
{
    if (pressed(KEY_SPACE)) {
        pieceAttached = false;
        setAddMode(!addMode);
        setSelectedId(-1);
        currentPieceIndex = 0;
        baseX = baseY = -1;
        setLayer(5);
        dragModifier = dragX = dragY = -1;
        if (drawSlot)
            drawSlot->show(nullptr);
        dropBuildTexture();
    }
    if (pressed(KEY_D))
        setShowOverlay(!showOverlay);
    if (addMode)
        updateAdd();
    else
        updateView();
    settleShownState();
}

void TextureMode::settleShownState()
{
    const Texture* shown = shownTexture();
    if (!shown) {
        shownCopy_.reset();
        shownCopyOf_ = nullptr;
    } else if (!shownCopyCurrent(shown)) {
        shownCopy_.reset(resolvedCopy(*shown));
        shownCopyOf_ = shown;
        shownCopyRevision_ = shown->revision();
        const Scene* s = scene();
        shownCopyLook_ = s ? s->lookRevision() : 0;
    }
    // What the overlay shows is settled once a tick, here, so that drawing a
    // frame (once, twice or not at all) changes nothing. While the overlay is
    // hidden the picture list's time stands still.
    if (!showOverlay)
        return;
    if (bitmapListCountdown > INT_MIN)
        --bitmapListCountdown;
    if (shownBitmapIndex != currentBitmapIndex) {
        bitmapListCountdown = 100;
        shownBitmapIndex = currentBitmapIndex;
    }
    if (shown && (currentPieceIndex < 0 || static_cast<size_t>(currentPieceIndex) >= shown->pieces.size()))
        currentPieceIndex = 0;
}

bool TextureMode::shownCopyCurrent(const Texture* shown) const
{
    const Scene* s = scene();
    return shownCopy_ && shown == shownCopyOf_ && shown->revision() == shownCopyRevision_ &&
           (s ? s->lookRevision() : 0) == shownCopyLook_;
}

// K and L with auto-repeat: the layer one down (not below 0) or one up (not
// above 100); the target, when there is one, takes it.
void TextureMode::changeLayer(Texture* target)
{
    if (repeated(KEY_K)) {
        setLayer(layer > LAYER_MIN ? layer - 1 : LAYER_MIN);
        if (target)
            target->setLayer(layer);
    }
    if (repeated(KEY_L)) {
        setLayer(layer < answer_checks::MAX_LAYER ? layer + 1 : answer_checks::MAX_LAYER);
        if (target)
            target->setLayer(layer);
    }
}

// ------------------------------------------------------------------ view mode

Texture* TextureMode::selectedTexture() const
{
    if (selectedId == -1)
        return nullptr;
    auto it = textures.find(selectedId);
    return it == textures.end() ? nullptr : it->second;
}

void TextureMode::selectTexture(Texture* t)
{
    setSelectedId(t->id);
    currentPieceIndex = 0;
    baseX = t->x;
    baseY = t->y;
    setLayer(t->layer);
}

void TextureMode::deselect()
{
    setSelectedId(-1);
    currentPieceIndex = 0;
    baseX = baseY = -1;
}

void TextureMode::updateView()
{
    const MouseState m = mouseState();
    const bool shift = isDown(KEY_LSHIFT);

    if (!m.left)
        dragModifier = dragX = dragY = -1;

    if (m.leftHeld == 1) {
        if (shift) {
            Texture* t = selectedTexture();
            if (t && withinInclusive(t->bounds(), m.x, m.y)) {
                dragX = m.x;
                dragY = m.y;
            }
        } else if (Texture* t = textureAt(m.x, m.y, -1)) {
            selectTexture(t);
        }
    }

    if (shift && m.left && dragX != -1 && dragY != -1) {
        if (Texture* t = selectedTexture()) {
            const long long dx = static_cast<long long>(m.x) - dragX, dy = static_cast<long long>(m.y) - dragY;
            dragX = m.x;
            dragY = m.y;
            baseX = moved(baseX, dx);
            baseY = moved(baseY, dy);
            t->setX(baseX);
            t->setY(baseY);
        }
    }

    changeLayer(selectedTexture());

    if (m.rightHeld == 1)
        deselect();

    if (repeated(KEY_TAB) && !textures.empty()) {
        auto it = textures.find(selectedId);
        if (selectedId == -1 || it == textures.end()) {
            it = textures.begin();
        } else if (!shift) {
            it = std::next(it) == textures.end() ? textures.begin() : std::next(it);
        } else {
            it = it == textures.begin() ? std::prev(textures.end()) : std::prev(it);
        }
        if (it->second)
            selectTexture(it->second);
    }

    if (pressed(KEY_TILDE)) {
        if (Texture* t = textureAt(m.x, m.y, selectedId))
            selectTexture(t);
    }

    if (repeated(KEY_Q)) {
        if (Texture* t = selectedTexture()) {
            const long long next = static_cast<long long>(currentPieceIndex) + 1;
            currentPieceIndex =
                (next < 0 || next >= static_cast<long long>(t->pieces.size())) ? 0 : static_cast<int32_t>(next);
        }
    }

    if (pressed(KEY_DEL)) {
        if (Texture* t = selectedTexture()) {
            if (Scene* s = scene())
                s->deleteTexture(t);
            enter();
            currentPieceIndex = 0;
            setSelectedId(-1);
            baseX = baseY = -1;
        }
    }

    if (pressed(KEY_BACKSPACE)) {
        if (Texture* t = selectedTexture()) {
            t->removePiece(currentPieceIndex);
            currentPieceIndex = 0;
        }
    }

    if (pressed(KEY_F4)) {
        if (Texture* t = selectedTexture())
            saveExchange(t);
    }

    if (pressed(KEY_E)) {
        if (Texture* t = selectedTexture())
            editExchange(t);
    }

    if (pressed(KEY_R)) {
        if (Texture* t = selectedTexture())
            takeOver(t);
    }
}

void TextureMode::saveExchange(Texture* t)
{
    ipc::InputStringRecord record{};
    ipc::writeText(record.title, "Save Texture");
    ipc::writeText(record.filter, TEXTURE_FILTER);
    if (!editorForms()->inputString(record))
        return;
    // A name that is not a plain data file name, or a write that fails, leaves
    // any old file as it was, and the designer is told.
    if (!saveTextureFile(ipc::readText(record.text), *t))
        editorForms()->showMessageBox("ERROR: Could not save file.", "Save Texture", 0);
}

void TextureMode::editExchange(Texture* t)
{
    // The form cannot carry more than 50 pieces or longer picture names: a
    // texture beyond that is not offered, so that OK cannot cut it.
    if (!textureFitsRecord(*t))
        return;
    ipc::TextureRecord record = makeTextureRecord(*t);
    ipc::writeText(record.title, "Edit Texture");
    record.idEditable = 0;
    if (!editorForms()->editTexture(record) || !pieceNamesUsable(record, "Edit Texture"))
        return;
    applyTextureRecord(*t, record);
    selectTexture(t);
}

void TextureMode::takeOver(Texture* t)
{
    setSelectedId(t->id);
    baseX = t->x;
    baseY = t->y;
    setLayer(t->layer);
    dropBuildTexture();
    buildTexture = t;
    currentPieceIndex = static_cast<int32_t>(t->pieces.size()) - 1;
    currentPiece = t->pieces.empty() ? nullptr : t->pieces.back();
    editingLevelTexture = true;
    setAddMode(true);
}

// ------------------------------------------------------------------ add mode

// A new piece that takes the current picture (index -1 and no name when the
// current picture is not one of the datafile's).
TexturePiece* TextureMode::newPiece() const
{
    TexturePiece* p = new TexturePiece();
    auto it = bitmapNames.find(currentBitmapIndex);
    if (it != bitmapNames.end())
        p->setName(it->second, sceneDatafile());
    return p;
}

void TextureMode::updateAdd()
{
    if (baseX == -1 && baseY == -1)
        updateUnanchored();
    else if (pieceAttached)
        updatePlacing();
    else
        updateEditing();
}

void TextureMode::updateUnanchored()
{
    const MouseState m = mouseState();
    if (!buildTexture) {
        if (m.leftHeld == 1) {
            baseX = m.x;
            baseY = m.y;
            Texture* t = new Texture();
            t->setX(baseX);
            t->setY(baseY);
            Scene* s = scene();
            t->setId(s ? s->nextFreeTextureId() : 1);
            t->setOffset(0, 0);
            t->setLayer(layer);
            t->setType(TextureType::NORMAL);
            t->setLevelOwned(false);
            currentPiece = newPiece();
            t->addPiece(currentPiece);
            buildTexture = t;
            if (drawSlot)
                drawSlot->show(t);
            pieceAttached = true;
            dragModifier = dragX = dragY = -1;
        }
    } else {
        buildTexture->setX(m.x);
        buildTexture->setY(m.y);
        if (m.leftHeld == 1) {
            baseX = m.x;
            baseY = m.y;
            pieceAttached = false;
            dragModifier = dragX = dragY = -1;
        }
    }
    // A texture started on this very tick already has its anchor.
    if (pressed(KEY_F4) && baseX == -1 && baseY == -1)
        loadExchange();
    changeLayer(buildTexture);
}

void TextureMode::loadExchange()
{
    ipc::InputStringRecord record{};
    ipc::writeText(record.title, "Load Texture");
    ipc::writeText(record.filter, TEXTURE_FILTER);
    if (!editorForms()->inputString(record))
        return;
    Texture* t = new Texture();
    if (!loadTextureFile(ipc::readText(record.text), *t, sceneDatafile())) {
        delete t;
        return;
    }
    // The loaded texture is the mode's own, also when it replaces a level
    // texture taken over with R (which stays in the area as it was).
    dropBuildTexture();
    Scene* s = scene();
    t->setId(s ? s->nextFreeTextureId() : 1);
    t->setLayer(layer);
    t->setLevelOwned(false);
    buildTexture = t;
    if (drawSlot)
        drawSlot->show(t);
}

// Moves the piece at the index one place later (direction 1) or earlier (-1)
// in the list; the index follows it.
void TextureMode::swapCurrentPiece(int direction)
{
    if (!buildTexture)
        return;
    const long long n = static_cast<long long>(buildTexture->pieces.size());
    const long long i = currentPieceIndex;
    const long long j = i + direction;
    if (i < 0 || i >= n || j < 0 || j >= n)
        return;
    buildTexture->swapPieces(static_cast<int32_t>(i), static_cast<int32_t>(j));
    currentPieceIndex = static_cast<int32_t>(j);
}

// The next (direction 1) or previous (-1) picture in index order, wrapping
// round; the first when the current one is not a picture of the datafile.
void TextureMode::stepPicture(int direction)
{
    if (bitmapNames.empty())
        return;
    auto it = bitmapNames.find(currentBitmapIndex);
    if (it == bitmapNames.end()) {
        it = bitmapNames.begin();
    } else if (direction > 0) {
        ++it;
        if (it == bitmapNames.end())
            it = bitmapNames.begin();
    } else {
        it = it == bitmapNames.begin() ? std::prev(bitmapNames.end()) : std::prev(it);
    }
    currentBitmapIndex = it->first;
    if (currentPiece) {
        currentPiece->setName(it->second, sceneDatafile());
    }
}

void TextureMode::updatePlacing()
{
    const MouseState m = mouseState();
    if (currentPiece && buildTexture) {
        currentPiece->setX(moved(m.x, -static_cast<long long>(buildTexture->offsetX) - baseX));
        currentPiece->setY(moved(m.y, -static_cast<long long>(buildTexture->offsetY) - baseY));
    }
    if (m.leftHeld == 1) {
        pieceAttached = false;
    } else if (m.rightHeld == 1) {
        pieceAttached = false;
        if (buildTexture) {
            buildTexture->removePiece(currentPieceIndex);
            currentPieceIndex = static_cast<int32_t>(buildTexture->pieces.size()) - 1;
            currentPiece = currentPieceIndex >= 0 ? buildTexture->pieces[currentPieceIndex] : nullptr;
        }
    }
    if (pressed(KEY_F) && currentPiece)
        currentPiece->setFlip(nextFlip(currentPiece->flip));
    changeLayer(buildTexture);
    if (repeated(KEY_PGUP))
        swapCurrentPiece(1);
    if (repeated(KEY_PGDN))
        swapCurrentPiece(-1);
    if (repeated(KEY_P) || m.wheelDelta <= -1)
        stepPicture(1);
    if (repeated(KEY_O) || m.wheelDelta >= 1)
        stepPicture(-1);
}

void TextureMode::updateEditing()
{
    const MouseState m = mouseState();
    const bool shift = isDown(KEY_LSHIFT);
    const bool control = isDown(KEY_LCONTROL);
    const bool alt = isDown(KEY_ALT);

    // 1. The right button adds a piece that follows the mouse from now on.
    if (m.rightHeld == 1 && buildTexture) {
        currentPiece = newPiece();
        buildTexture->addPiece(currentPiece);
        pieceAttached = true;
        currentPieceIndex = static_cast<int32_t>(buildTexture->pieces.size()) - 1;
    }

    // 2. Drags: the modifier held at the press decides what the drag moves.
    if (!m.left) {
        dragModifier = dragX = dragY = -1;
    } else if (m.leftHeld == 1) {
        dragX = m.x;
        dragY = m.y;
        dragModifier = -1;
        if (buildTexture && withinInclusive(buildTexture->bounds(), m.x, m.y))
            dragModifier = shift ? KEY_LSHIFT : control ? KEY_LCONTROL : alt ? KEY_ALT : 0;
    } else if (buildTexture) {
        const long long dx = static_cast<long long>(m.x) - dragX, dy = static_cast<long long>(m.y) - dragY;
        Texture* t = buildTexture;
        bool acted = true;
        if (shift && dragModifier == KEY_LSHIFT) {
            baseX = moved(baseX, dx);
            baseY = moved(baseY, dy);
            t->setX(baseX);
            t->setY(baseY);
        } else if (control && dragModifier == KEY_LCONTROL) {
            t->setOffset(moved(t->offsetX, dx), t->offsetY);
            t->setOffset(t->offsetX, moved(t->offsetY, dy));
        } else if (alt && dragModifier == KEY_ALT) {
            baseX = moved(baseX, dx);
            t->setOffset(moved(t->offsetX, -dx), t->offsetY);
            baseY = moved(baseY, dy);
            t->setOffset(t->offsetX, moved(t->offsetY, -dy));
            t->setX(baseX);
            t->setY(baseY);
        } else if (dragModifier == 0 && currentPiece) {
            currentPiece->setX(moved(currentPiece->x, dx));
            currentPiece->setY(moved(currentPiece->y, dy));
        } else {
            acted = false;
        }
        if (acted) {
            dragX = m.x;
            dragY = m.y;
        }
    }

    // 3. Arrow keys, one pixel: the first row that holds acts.
    if (buildTexture) {
        const bool up = repeated(KEY_UP), downKey = repeated(KEY_DOWN);
        const bool leftKey = repeated(KEY_LEFT), rightKey = repeated(KEY_RIGHT);
        const int vy = up ? -1 : (downKey ? 1 : 0);
        const int vx = leftKey ? -1 : (rightKey ? 1 : 0);
        // Up/down rows come before left/right rows within each modifier.
        auto step = [&](int& sx, int& sy) {
            sx = 0;
            sy = 0;
            if (vy != 0)
                sy = vy;
            else
                sx = vx;
        };
        int sx = 0, sy = 0;
        step(sx, sy);
        if (sx != 0 || sy != 0) {
            Texture* t = buildTexture;
            if (shift) {
                baseX = moved(baseX, sx);
                baseY = moved(baseY, sy);
                t->setX(baseX);
                t->setY(baseY);
            } else if (control) {
                t->setOffset(moved(t->offsetX, sx), t->offsetY);
                t->setOffset(t->offsetX, moved(t->offsetY, sy));
            } else if (alt) {
                baseX = moved(baseX, sx);
                t->setOffset(moved(t->offsetX, -sx), t->offsetY);
                baseY = moved(baseY, sy);
                t->setOffset(t->offsetX, moved(t->offsetY, -sy));
                t->setX(baseX);
                t->setY(baseY);
            } else if (currentPiece) {
                currentPiece->setX(moved(currentPiece->x, sx));
                currentPiece->setY(moved(currentPiece->y, sy));
            }
        }
    }

    // 4. ENTER: release a taken-over level texture, or place the new one.
    if (pressed(KEY_ENTER)) {
        if (editingLevelTexture)
            releaseLevelTexture();
        else
            placeTexture();
    }

    // 5. E: the texture form.
    if (pressed(KEY_E) && buildTexture)
        newTextureExchange();

    // 6. Q: the next piece becomes the current one.
    if (pressed(KEY_Q) && buildTexture && !buildTexture->pieces.empty()) {
        const long long next = static_cast<long long>(currentPieceIndex) + 1;
        currentPieceIndex =
            (next < 0 || next >= static_cast<long long>(buildTexture->pieces.size())) ? 0 : static_cast<int32_t>(next);
        currentPiece = buildTexture->pieces[currentPieceIndex];
    }

    // 7, 8. PGUP, PGDN: the piece at the index changes places.
    if (repeated(KEY_PGUP))
        swapCurrentPiece(1);
    if (repeated(KEY_PGDN))
        swapCurrentPiece(-1);

    const bool validIndex =
        buildTexture && currentPieceIndex >= 0 && static_cast<size_t>(currentPieceIndex) < buildTexture->pieces.size();
    // 9. F: the flip of the piece at the index.
    if (pressed(KEY_F) && validIndex) {
        TexturePiece* p = buildTexture->pieces[currentPieceIndex];
        p->setFlip(nextFlip(p->flip));
    }

    // 10. T: NORMAL -> TILE (1 by 1) -> PRIORITY -> NORMAL.
    if (pressed(KEY_T) && buildTexture) {
        Texture* t = buildTexture;
        switch (t->type) {
        case TextureType::NORMAL:
            t->setType(TextureType::TILED);
            t->setTiles(1, 1);
            break;
        case TextureType::TILED:
            t->setType(TextureType::PRIORITY);
            t->setTiles(0, 0);
            break;
        case TextureType::PRIORITY:
            t->setType(TextureType::NORMAL);
            t->setTiles(0, 0);
            break;
        default: break;
        }
    }

    // 11. DEL: the piece at the index goes; a texture left without pieces (or
    // that had none) gets a fresh piece that follows the mouse at once.
    if (pressed(KEY_DEL) && buildTexture) {
        if (currentPieceIndex >= 0 && static_cast<size_t>(currentPieceIndex) < buildTexture->pieces.size())
            buildTexture->removePiece(currentPieceIndex);
        if (buildTexture->pieces.empty()) {
            currentPiece = newPiece();
            buildTexture->addPiece(currentPiece);
            pieceAttached = true;
            currentPieceIndex = 0;
        } else {
            currentPieceIndex = static_cast<int32_t>(buildTexture->pieces.size()) - 1;
            currentPiece = buildTexture->pieces.back();
        }
    }

    // 12. K, L.
    changeLayer(buildTexture);
}

void TextureMode::newTextureExchange()
{
    // The form cannot carry more than 50 pieces or longer picture names: such
    // a texture is not offered, so that OK cannot cut it.
    if (!textureFitsRecord(*buildTexture))
        return;
    ipc::TextureRecord record = makeTextureRecord(*buildTexture);
    ipc::writeText(record.title, "New Texture");
    record.idEditable = 1;
    if (!editorForms()->editTexture(record) || !pieceNamesUsable(record, "New Texture"))
        return;
    applyTextureRecord(*buildTexture, record);
    baseX = record.baseX;
    baseY = record.baseY;
    setLayer(record.layer);
    currentPieceIndex = static_cast<int32_t>(buildTexture->pieces.size()) - 1;
    currentPiece = buildTexture->pieces.empty() ? nullptr : buildTexture->pieces.back();
}

void TextureMode::releaseLevelTexture()
{
    if (drawSlot)
        drawSlot->show(nullptr);
    editingLevelTexture = false;
    buildTexture = nullptr;
    currentPiece = nullptr;
    enter();
    currentPieceIndex = 0;
    setSelectedId(-1);
    baseX = baseY = -1;
}

void TextureMode::placeTexture()
{
    Scene* s = scene();
    if (buildTexture) {
        buildTexture->setLevelOwned(true);
        for (TexturePiece* p : buildTexture->pieces)
            p->resolve(sceneDatafile());
        // The slot that shows the texture becomes the texture's own; the mode
        // takes a fresh one.
        if (drawSlot && drawSlot->texture == buildTexture) {
            if (s)
                s->addTexture(drawSlot);
            drawSlot = new DrawSlot();
        } else if (s) {
            // A texture that is listed already (a level texture taken over
            // with R) keeps its one slot.
            bool listed = false;
            for (DrawSlot* slot : s->drawList())
                listed = listed || (slot && slot->texture == buildTexture);
            if (!listed)
                s->addTexture(new DrawSlot{buildTexture});
        } else if (!editingLevelTexture) {
            delete buildTexture;
        }
    }
    buildTexture = nullptr;
    currentPiece = nullptr;
    if (s && drawSlot)
        s->addTexture(drawSlot);
    enter();
    currentPieceIndex = 0;
    setSelectedId(-1);
    baseX = baseY = -1;
}

// ------------------------------------------------------------------ drawing

Texture* TextureMode::shownTexture() const
{
    if (addMode)
        return buildTexture;
    return selectedTexture();
}

void TextureMode::drawStill(BITMAP* bmp)
{
    if (!showOverlay || !bmp)
        return;
    if (!addMode && selectedId == -1) {
        for (const auto& kv : textures)
            if (kv.second)
                outline(bmp, kv.second->bounds(), outlineColour(*kv.second));
    }
}

void TextureMode::drawMoving(BITMAP* bmp)
{
    if (!showOverlay || !bmp)
        return;
    const MouseState m = mouseState();

    if (addMode && baseX == -1 && baseY == -1) {
        hline(bmp, 0, m.y, 640, colour(8));
        vline(bmp, m.x, 0, 480, colour(8));
    }
    rect(bmp, m.x - 1, m.y - 1, m.x + 1, m.y + 1, colour(8));

    texts_.clear();
    if (addMode)
        drawPictureList(texts_);

    texts_.text(LEFT, 1, 1, colour(0),
                addMode ? "TEXTURE ADD MODE  (Hit F4 to load a texture)"
                        : "TEXTURE VIEW MODE  (Hit F4 to save a texture)");

    if (Texture* shown = shownTexture())
        drawShownTexture(texts_, *shown);
    else
        texts_.textf(LEFT, 1, 470, colour(0), "ID: ???  LAYER: %d", layer.get());
    texts_.drawOn(bmp, textLayer_);
}

// The current picture and, for a while after it changed, the pictures that
// follow it.
void TextureMode::drawPictureList(RecordedTexts& out) const
{
    auto current = bitmapNames.find(currentBitmapIndex);
    if (current == bitmapNames.end())
        return;
    out.textf(LEFT, 1, 10, colour(3), "%s  (%d)", current->second.c_str(), current->first);
    if (bitmapListCountdown <= 0)
        return;
    auto it = current;
    for (int line = 0; line < 30; ++line) {
        ++it;
        if (it == bitmapNames.end())
            it = bitmapNames.begin();
        if (it->second == current->second)
            break;
        out.textf(LEFT, 1, 20 + 10 * line, colour(6), "%s  (%d)", it->second.c_str(), it->first);
    }
}

void TextureMode::drawShownTexture(RecordedTexts& out, const Texture& shown) const
{
    // A copy whose pieces are looked up again by name, as the texture would
    // come back from its record: the tick's, unless something changed the
    // texture since.
    std::unique_ptr<Texture> made;
    const Texture* t = shownCopy_.get();
    if (!shownCopyCurrent(&shown)) {
        made.reset(resolvedCopy(shown));
        t = made.get();
    }
    const int n = static_cast<int>(t->pieces.size());

    out.textf(LEFT, 1, 470, colour(0), "ID: %d  X: %d  Y: %d  LAYER: %d", t->id.get(), t->x.get(), t->y.get(),
              t->layer.get());
    outline(out, t->bounds(), outlineColour(*t));

    // An index the tick has not settled yet (one set since) reads as the first.
    const int current = currentPieceIndex < 0 || currentPieceIndex >= n ? 0 : currentPieceIndex;
    if (!pieceAttached && current < n) {
        const TexturePiece* p = t->pieces[current];
        const long long px = static_cast<long long>(t->x) + t->offsetX + p->x;
        const long long py = static_cast<long long>(t->y) + t->offsetY + p->y;
        out.box(coord(px - 1), coord(py - 1), coord(px + p->width), coord(py + p->height), colour(10));
    }
    if (t->x != -1 && t->y != -1) {
        const long long ax = t->x, ay = t->y;
        out.box(coord(ax - 2), coord(ay - 2), coord(ax + 2), coord(ay + 2), colour(0));
    }

    char buf[64];
    const char* word = typeWord(t->type, buf, sizeof buf, *t);
    out.textf(RIGHT, 638, coord(10LL * (47 - n)), colour(0), "TYPE: %s [Total: %d]", word, n);

    // The list ends at y 470; lines that would stand wholly above the screen
    // are not drawn.
    const int first = n > 48 ? n - 48 : 0;
    for (int i = first; i < n; ++i) {
        const TexturePiece* p = t->pieces[i];
        const char* mark = i == current ? ">>> " : "";
        const int y = 10 * (48 + i - n);
        if (addMode)
            out.textf(RIGHT, 638, y, colour(0), "%s[%02d] %s (%d,%d)  (%d)", mark, i + 1, p->name.c_str(), p->x.get(),
                      p->y.get(), p->datafileIndex.get());
        else
            out.textf(RIGHT, 638, y, colour(0), "%s[%02d] %s (%d)", mark, i + 1, p->name.c_str(),
                      p->datafileIndex.get());
    }
}
