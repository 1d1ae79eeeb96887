/*
 * Draws, measures, loads and saves textures built from pieces, each piece naming a bitmap of a
 * datafile. A piece resolves its name to an index and a size, and remembers the datafile and the
 * Scene's generation counter it used, so refresh can look the name up again once either changes;
 * draw always refreshes first. Every setter that alters a value calls changed, which on a piece
 * forwards to its owning Texture, advancing that texture's revision and the counter shared by all
 * textures. Texture files hold one text line, read through Texture::load and written atomically
 * through Texture::save.
 */
#include "runtime/scene/texture.h"

#include <algorithm>
#include <climits>
#include <istream>
#include <ostream>

#include "runtime/core/file_report.h"
#include "runtime/core/area_limits.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {

// The generation of datafile as the Scene sees it: the Scene's counter when it
// is the Scene's datafile, else 0 (a datafile the Scene does not know).
uint32_t generationOf(const DATAFILE* datafile)
{
    Scene* s = Scene::instance();
    if (s && datafile && s->datafile() == datafile)
        return s->datafileGeneration();
    return 0;
}

// Uses the Scene's bitmapAt for the Scene's own datafile; any other datafile, or no Scene, falls
// back to datafileObjectIn asking for a DAT_BITMAP object.
BITMAP* pictureAt(DATAFILE* datafile, int index)
{
    Scene* s = Scene::instance();
    if (s && datafile && s->datafile() == datafile)
        return s->bitmapAt(index);
    return static_cast<BITMAP*>(datafileObjectIn(datafile, index, DAT_BITMAP));
}

// Saturates instead of wrapping: 2147483647 + 10 summed in long long comes back as INT_MAX, so a
// far-off texture stays far off rather than reappearing at a negative coordinate.
int32_t clampToInt32(long long v)
{
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int32_t>(v);
}

void writeIndent(std::ostream& out, int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
        out << "    ";
}

// Position plus offset without overflow: damaged numbers from a file may lie
// anywhere in the 32-bit range.
long long originOf(int32_t position, int32_t offset) { return static_cast<long long>(position) + offset; }

} // namespace

// ---------------------------------------------------------------- TexturePiece

TexturePiece::TexturePiece()
    : x(0), y(0), width(0), height(0), datafileIndex(-1), flip(FlipMode::N), resolvedDatafile(nullptr),
      resolvedGeneration(0)
{
}

TexturePiece::~TexturePiece() = default;

// Clears the index first, so a null datafile, an empty name or a name without a bitmap leaves
// datafileIndex at -1 and draw draws nothing; width and height then keep their previous values,
// such as those given by setSize.
void TexturePiece::resolve(DATAFILE* datafile)
{
    datafileIndex = -1;
    // Recorded even when the lookup fails, so refresh does not search again on every draw until
    // the datafile or its generation changes.
    resolvedDatafile = datafile;
    resolvedGeneration = generationOf(datafile);
    if (!datafile || name.empty())
        return;
    int32_t index = datafileIndexIn(datafile, name.c_str(), DAT_BITMAP);
    BITMAP* bmp = pictureAt(datafile, index);
    if (!bmp)
        return;
    // The index is kept only once pictureAt has found a bitmap at it.
    datafileIndex = index;
    width = bmp->w;
    height = bmp->h;
}

void TexturePiece::refresh(DATAFILE* datafile)
{
    if (datafile != resolvedDatafile || generationOf(datafile) != resolvedGeneration)
        resolve(datafile);
}

void TexturePiece::draw(BITMAP* target, int32_t originX, int32_t originY, DATAFILE* datafile)
{
    if (!target)
        return;
    refresh(datafile);
    if (datafileIndex == -1)
        return;
    BITMAP* bmp = pictureAt(datafile, datafileIndex);
    if (!bmp)
        return;
    // Summed in long long because an origin near the int32 limits plus the piece's offset would
    // overflow.
    const long long left = static_cast<long long>(originX) + x;
    const long long top = static_cast<long long>(originY) + y;
    // A picture wholly off the target changes no pixel; skipping it also keeps
    // far-off coordinates away from Allegro's clipping arithmetic.
    if (left >= target->w || top >= target->h || left + bmp->w <= 0 || top + bmp->h <= 0)
        return;
    // Fits in int because the test above puts left between -bmp->w and target->w.
    const int px = static_cast<int>(left);
    const int py = static_cast<int>(top);
    Scene* s = Scene::instance();
    // The drawMasked8 path is taken only when the Scene allows frame caches (or there is no Scene)
    // and both bitmaps are 8-bit memory bitmaps; every other case uses Allegro's sprite routines
    // below.
    if ((!s || s->frameCaches()) && isMemory8(target) && isMemory8(bmp)) {
        if (flip == FlipMode::N) {
            drawMasked8(target, bmp, px, py);
            return;
        }
        // Only the Scene's datafile has a generation that changes whenever
        // its pictures may: a mirrored copy of any other could go stale.
        if (s && datafile == s->datafile()) {
            // The mirrored copy is looked up by picture, flip, datafile, generation and index;
            // when get yields null the piece falls through to Allegro's flipped sprite routine.
            if (const BITMAP* m = s->flippedPictures().get(bmp, flip, datafile, resolvedGeneration, datafileIndex)) {
                drawMasked8(target, m, px, py);
                return;
            }
        }
    }
    switch (flip) {
    case FlipMode::N: draw_sprite(target, bmp, px, py); break;
    case FlipMode::V: draw_sprite_v_flip(target, bmp, px, py); break;
    case FlipMode::H: draw_sprite_h_flip(target, bmp, px, py); break;
    case FlipMode::VH: draw_sprite_vh_flip(target, bmp, px, py); break;
    // A flip value outside the four modes draws nothing.
    default: break;
    }
}

void TexturePiece::changed()
{
    if (owner_)
        owner_->changed();
}

void TexturePiece::setPosition(int32_t px, int32_t py)
{
    if (px == x && py == y)
        return;
    x = px;
    y = py;
    changed();
}

void TexturePiece::setFlip(FlipMode f)
{
    if (f == flip)
        return;
    flip = f;
    changed();
}

// Resolves at once and calls changed even when the name is the same, so the size and index are
// refreshed in every case.
void TexturePiece::setName(const std::string& n, DATAFILE* datafile)
{
    name = n;
    resolve(datafile);
    changed();
}

void TexturePiece::setName(const std::string& n)
{
    if (n == name)
        return;
    name = n;
    // Clearing the record makes the next refresh with a non-null datafile look the new name up.
    resolvedDatafile = nullptr;
    resolvedGeneration = 0;
    changed();
}

void TexturePiece::setSize(int32_t w, int32_t h)
{
    if (w == width && h == height)
        return;
    width = w;
    height = h;
    changed();
}

// The bracket words are read but not checked, and an unknown flip word becomes N. A short read is
// not detected here: the stream's failure state is left for the caller, which Texture::load checks
// to drop the piece.
void TexturePiece::load(std::istream& in, DATAFILE* datafile)
{
    std::string word;
    textio::readWord(in, word); // "["
    textio::readWord(in, name.ref());
    int v = 0;
    textio::readInt(in, v);
    x = v;
    textio::readInt(in, v);
    y = v;
    textio::readWord(in, word);
    flip = flipModeFromName(word, FlipMode::N);
    textio::readWord(in, word); // "]"
    resolve(datafile);
    changed();
}

void TexturePiece::save(std::ostream& out, int32_t) const
{
    out << "[ " << name << " " << x << " " << y << " " << flipModeName(flip) << " ]  ";
}

// --------------------------------------------------------------------- Texture

Texture::Texture()
    : id(-1), x(0), y(0), offsetX(0), offsetY(0), layer(0), type(TextureType::NORMAL), tilesAcross(0), tilesDown(0),
      levelOwned(false)
{
}

// clearPieces deletes every owned piece and, when there were any, advances the revision and the
// shared counter.
Texture::~Texture() { clearPieces(); }

// Setting owner_ is what lets the piece's own setters advance this texture's revision; a null
// piece is ignored.
void Texture::addPiece(TexturePiece* piece)
{
    if (!piece)
        return;
    piece->owner_ = this;
    pieces.ref().push_back(piece);
    changed();
}

void Texture::removePiece(int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= pieces.size())
        return;
    // The piece is deleted while its index is still valid, then its slot is erased, shifting later
    // pieces down by one.
    delete pieces[i];
    pieces.ref().erase(pieces.ref().begin() + i);
    changed();
}

void Texture::clearPieces()
{
    if (pieces.empty())
        return;
    for (TexturePiece* p : pieces)
        delete p;
    pieces.ref().clear();
    changed();
}

void Texture::swapPieces(int32_t i, int32_t j)
{
    const int32_t n = static_cast<int32_t>(pieces.size());
    // Out-of-range indices and i == j change nothing and do not advance the revision.
    if (i < 0 || j < 0 || i >= n || j >= n || i == j)
        return;
    std::swap(pieces.ref()[i], pieces.ref()[j]);
    changed();
}

void Texture::setId(int32_t v)
{
    if (v == id)
        return;
    id = v;
    changed();
}

void Texture::setPosition(int32_t px, int32_t py)
{
    if (px == x && py == y)
        return;
    x = px;
    y = py;
    changed();
}

void Texture::setOffset(int32_t ox, int32_t oy)
{
    if (ox == offsetX && oy == offsetY)
        return;
    offsetX = ox;
    offsetY = oy;
    changed();
}

void Texture::setLayer(int32_t v)
{
    if (v == layer)
        return;
    layer = v;
    changed();
}

void Texture::setType(TextureType t)
{
    if (t == type)
        return;
    type = t;
    changed();
}

void Texture::setTiles(int32_t across, int32_t down)
{
    if (across == tilesAcross && down == tilesDown)
        return;
    tilesAcross = across;
    tilesDown = down;
    changed();
}

void Texture::setLevelOwned(bool v)
{
    if (v == levelOwned)
        return;
    levelOwned = v;
    changed();
}

void Texture::draw(BITMAP* target, DATAFILE* datafile)
{
    if (!target)
        return;
    // The origin is clamped, not wrapped, so x near INT_MAX plus a positive offset stays at
    // INT_MAX.
    const int32_t bx = clampToInt32(originOf(x, offsetX));
    const int32_t by = clampToInt32(originOf(y, offsetY));
    if (type != TextureType::TILED) {
        for (TexturePiece* p : pieces)
            p->draw(target, bx, by, datafile);
        return;
    }
    // A tile count of zero or less across draws nothing; tilesDown below 1 does the same, because
    // j1 is clamped to 0 below.
    if (pieces.empty() || tilesAcross < 1)
        return;
    TexturePiece* p = pieces.front();
    // Refreshed before stepping so width and height belong to the picture currently found.
    p->refresh(datafile);
    if (p->datafileIndex == -1)
        return;
    const long long w = p->width;
    const long long h = p->height;
    // Tiles step by the picture's own size and never overlap, so tiles that
    // lie wholly off the target change no pixel and are skipped; a damaged
    // tile count cannot stall a frame.
    const long long left = static_cast<long long>(bx) + p->x;
    const long long top = static_cast<long long>(by) + p->y;
    long long i0 = 0, i1 = tilesAcross;
    long long j0 = 0, j1 = std::max<int32_t>(tilesDown, 0);
    // Example: left = -250, w = 100, target->w = 320 gives i0 = 250 / 100 - 1 = 1 and i1 = (320 +
    // 250) / 100 + 1 = 6, so tiles 1 to 5 are drawn; truncating division plus the one-tile slack
    // never drops a visible tile.
    if (w > 0) {
        if (left + w <= 0)
            i0 = (-left) / w - 1;
        i1 = std::min<long long>(i1, (target->w - left) / w + 1);
    } else {
        i1 = std::min<long long>(i1, 1);
    }
    if (h > 0) {
        if (top + h <= 0)
            j0 = (-top) / h - 1;
        j1 = std::min<long long>(j1, (target->h - top) / h + 1);
    } else {
        j1 = std::min<long long>(j1, 1);
    }
    // Clamps a negative start to the first tile; an i1 at or below i0 (picture right of the
    // target) leaves the loop empty.
    i0 = std::max<long long>(i0, 0);
    j0 = std::max<long long>(j0, 0);
    for (long long i = i0; i < i1; ++i)
        for (long long j = j0; j < j1; ++j)
            p->draw(target, static_cast<int32_t>(bx + i * w), static_cast<int32_t>(by + j * h), datafile);
}

// With no pieces only the origin is set; PixelRect supplies the size.
PixelRect Texture::bounds() const
{
    const long long bx = originOf(x, offsetX);
    const long long by = originOf(y, offsetY);
    PixelRect r;
    r.x = clampToInt32(bx);
    r.y = clampToInt32(by);
    if (pieces.empty())
        return r;
    // A TILED texture spans its first piece's size times the tile counts: a 32 by 16 piece with 4
    // across and 3 down gives 128 by 48.
    if (type == TextureType::TILED) {
        const TexturePiece* p = pieces.front();
        r.x = clampToInt32(bx + p->x);
        r.y = clampToInt32(by + p->y);
        r.width = clampToInt32(static_cast<long long>(p->width) * tilesAcross);
        r.height = clampToInt32(static_cast<long long>(p->height) * tilesDown);
        return r;
    }
    // The sentinels are replaced by the first piece, since the list is not empty here; the union
    // is built in 64 bits and clamped at the end.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    for (const TexturePiece* p : pieces) {
        const long long px = bx + p->x;
        const long long py = by + p->y;
        left = std::min(left, px);
        top = std::min(top, py);
        right = std::max(right, px + p->width);
        bottom = std::max(bottom, py + p->height);
    }
    r.x = clampToInt32(left);
    r.y = clampToInt32(top);
    r.width = clampToInt32(right - left);
    r.height = clampToInt32(bottom - top);
    return r;
}

void Texture::load(std::istream& in, DATAFILE* datafile)
{
    // Pieces already held are kept, so a load appends to them.
    changed();
    x = 0;
    y = 0;
    std::string word;
    int v = 0;
    textio::readWord(in, word); // ">>>>"
    textio::readInt(in, v);
    offsetX = v;
    textio::readInt(in, v);
    offsetY = v;
    textio::readInt(in, v);
    layer = v;
    textio::readWord(in, word);
    // Only "T" reads the two tile counts; "P" selects PRIORITY and any other word NORMAL.
    if (word == "T") {
        type = TextureType::TILED;
        textio::readInt(in, v);
        tilesAcross = v;
        textio::readInt(in, v);
        tilesDown = v;
    } else if (word == "P") {
        type = TextureType::PRIORITY;
    } else {
        type = TextureType::NORMAL;
    }
    int count = 0;
    // A missing piece count returns with the header fields already set.
    if (!textio::readInt(in, count))
        return;
    // Stops at the count, at a failed stream, or when arealimits::countOne refuses another texture
    // piece.
    for (int i = 0; i < count && in && arealimits::countOne(in, arealimits::Thing::TEXTURE_PIECES); ++i) {
        TexturePiece* p = new TexturePiece();
        p->load(in, datafile);
        if (!in) {
            // A piece cut short by the end of the input is not kept.
            delete p;
            break;
        }
        addPiece(p);
    }
}

bool Texture::canSave() const
{
    for (const TexturePiece* p : pieces)
        if (!textio::isWritableWord(p->name))
            return false;
    return true;
}

bool Texture::save(std::ostream& out, int32_t indent) const
{
    if (!canSave())
        return false;
    // Writes the header in the order load reads it: marker, offset, layer, type letter with tile
    // counts for T, then the piece count.
    out << ">>>>  " << offsetX << " " << offsetY << " " << layer << " ";
    if (type == TextureType::TILED)
        out << "T " << tilesAcross << " " << tilesDown << " ";
    else if (type == TextureType::PRIORITY)
        out << "P ";
    else
        out << "N ";
    out << pieces.size() << "\n";
    // The indent is written once, so all the pieces follow on one indented line.
    writeIndent(out, indent + 1);
    for (const TexturePiece* p : pieces)
        p->save(out, indent);
    return !out.fail();
}

// ---------------------------------------------------------------- texture files

bool loadTextureFile(const std::string& name, Texture& texture, DATAFILE* datafile)
{
    std::ifstream in;
    std::string why;
    // The file is opened only through openBoundedForRead under "data"; on failure the reason is
    // reported and the texture is not touched.
    if (!textio::openBoundedForRead(in, "data", name, &why)) {
        filereport::say("cannot load the texture", "data/" + name, why);
        return false;
    }
    // Returns true once opened, even if the line turns out to be cut short.
    texture.load(in, datafile);
    return true;
}

bool saveTextureFile(const std::string& name, const Texture& texture)
{
    // Both checks run before anything is written, so a refused save leaves the old file untouched.
    if (!textio::isBareName(name) || !texture.canSave())
        return false;
    return textio::saveAtomically("data/" + name, [&](std::ostream& out) { return texture.save(out, 0); });
}
