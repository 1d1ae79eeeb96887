/*
 * Animates a mosaic of tiles. setRect or setShape builds the tiles and resets the settings, and
 * start hides them and begins assembly. update, called each tick, reveals or hides tiles in array
 * order at the set speed, steers shown tiles toward home plus a small random offset every third
 * tick, and swaps two tiles every tenth tick. explode gives the tiles large offsets and
 * velocities, which the same steering later pulls back. draw paints the shown tiles, while bounds
 * and drawingVersion tell a caller the covered area and whether anything visible changed since it
 * last asked.
 */
#include "runtime/panels/tile_mosaic.h"

#include <climits>

#include "runtime/core/game_random.h"
#include "runtime/panels/mosaic_raster.h"
#include "runtime/scene/scene.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// A tile's velocity along one axis: accelerate by one toward the target error
// e, then cut to the limit on the side just accelerated toward; at the target
// drift one step back toward rest. A limit of 0 or less lets tiles swing freely.
int32_t steer(int32_t v, int32_t e, int32_t limit)
{
    // Without branches: the error's sign follows the random wobble.
    const int32_t up = e > 0, down = e < 0;
    // A worked case: with v 3, e 5 and limit 4, v becomes 4. From 4 it would become 5 and is cut
    // back to 4. With e 0, v 2 becomes 1.
    const int32_t back = (!up && !down && limit > 0) ? (v > 0) - (v < 0) : 0;
    v += up - down - back;
    if (limit > 0) {
        v = (up && v > limit) ? limit : v;
        v = (down && v < -limit) ? -limit : v;
    }
    return v;
}

// Tiles start hidden at home, with no velocity or offset.
std::unique_ptr<MosaicTile> tileAt(int32_t homeX, int32_t homeY, int32_t colour)
{
    auto t = std::make_unique<MosaicTile>();
    t->homeX = t->x = homeX;
    t->homeY = t->y = homeY;
    t->colour = colour;
    return t;
}

} // namespace

void TileMosaic::resetSettings()
{
    currentState = HIDDEN;
    counter = 0;
    tickCount = 0;
    wobble = true;
    wobbleAmount = 4;
    assembleSpeed = 10;
    disperseSpeed = 12;
}

void TileMosaic::shuffle()
{
    // Each position is swapped once with a random one. With no tiles the loop does not run, so the
    // modulo never sees zero.
    const int32_t n = tileCount();
    for (int32_t i = 0; i < n; ++i) {
        int32_t j = gameRandom() % n;
        std::swap(tiles[i], tiles[j]);
    }
}

void TileMosaic::setRect(int32_t x, int32_t y, int32_t w, int32_t h)
{
    originX = x;
    originY = y;
    width = w;
    height = h;
    // Only whole tiles count: a width of 85 with 10-pixel tiles gives 8 columns and leaves the
    // last 5 pixels uncovered. A size that yields no whole column or row gives no tiles.
    columns = w / tileWidth;
    rows = h / tileHeight;
    const int32_t count = (columns > 0 && rows > 0) ? columns * rows : 0;

    tiles.clear();
    tiles.reserve(count);
    for (int32_t i = 0; i < count; ++i)
        tiles.push_back(tileAt(x + (i % columns) * tileWidth, y + (i / columns) * tileHeight, 0));
    resetSettings();
}

void TileMosaic::setShape(int32_t x, int32_t y, const std::string& pictureName, int32_t tw, int32_t th)
{
    originX = x;
    originY = y;
    width = height = columns = rows = 0;
    // A tile is at least one pixel: a zero size would divide by zero in setRect.
    tileWidth = tw > 0 ? tw : 1;
    tileHeight = th > 0 ? th : 1;

    Scene* scene = Scene::instance();
    if (!scene)
        return;
    BITMAP* pic = scene->bitmapAt(scene->datafileIndexByName(pictureName.c_str(), DAT_BITMAP));
    if (!pic)
        return;

    tiles.clear();
    // Pixel (px, py) becomes a tile at x + px*tileWidth, so a tile size of 3 by 3 magnifies the
    // picture threefold. Pixels of value 0 or less make no tile, which keeps every picture tile's
    // colour above 0 for draw.
    for (int px = 0; px < pic->w; ++px) {
        for (int py = 0; py < pic->h; ++py) {
            int c = getpixel(pic, px, py);
            if (c > 0)
                tiles.push_back(tileAt(x + px * tileWidth, y + py * tileHeight, c));
        }
    }
    resetSettings();
}

void TileMosaic::start()
{
    // Every tile returns home and to rest, so a restart does not inherit motion from an earlier
    // run or explosion.
    for (auto& t : tiles) {
        t->shown = false;
        t->x = t->homeX;
        t->y = t->homeY;
        t->vx = t->vy = 0;
        t->offsetX = t->offsetY = 0;
    }
    shuffle();
    counter = 0;
    currentState = ASSEMBLING;
    tickCount = 0;
    wobble = true;
}

void TileMosaic::disperse()
{
    // Hiding restarts from array position 0, so tiles vanish in their current array order.
    currentState = DISPERSING;
    counter = 0;
}

void TileMosaic::hide() { currentState = HIDDEN; }

void TileMosaic::reset()
{
    wobble = true;
    currentState = HIDDEN;
    counter = 0;
    tickCount = 0;
}

void TileMosaic::explode(int32_t strength, int32_t cx, int32_t cy, int32_t mode)
{
    // The strength is a divisor of random numbers: below 1 it would divide by zero.
    const int32_t s = strength > 0 ? strength : 1;
    const int32_t half = s / 2;
    if (mode == -1)
        mode = gameRandom() % 2;

    // Offsets are set only while wobbling; otherwise only the order is shuffled. d is half the
    // tile's Manhattan distance from the centre, so far tiles fly further. For example, in mode 0
    // with strength 4, a tile 20 pixels right of the centre has d 10 and gets offsetX 2*(r + 6),
    // where r is gameRandom() % 8; for r 0 that is 12, giving vx 2.
    if (wobble) {
        for (auto& t : tiles) {
            const int32_t sx = t->x < cx ? -1 : 1;
            const int32_t sy = t->y < cy ? -1 : 1;
            const int32_t d = (std::abs(t->x - cx) + std::abs(t->y - cy)) / 2;
            if (mode == 0) {
                t->offsetX = 2 * ((gameRandom() % (2 * s)) + d * sx - s);
                t->offsetY = (gameRandom() % (2 * s)) + d * sy - s;
            } else if (mode == 1) {
                int32_t m = (gameRandom() % s) + 1;
                t->offsetX = m * d * sx + (gameRandom() % s) - half;
                m = (gameRandom() % s) + 1;
                t->offsetY = m * d * sy + (gameRandom() % s) - half;
            }
            // The starting velocity points the same way as the offset, so tiles head out toward
            // home plus offset.
            t->vx = t->offsetX / 10 + 1;
            t->vy = t->offsetY / 10 + 1;
        }
    }
    shuffle();
}

void TileMosaic::setWobble(bool on)
{
    // Turning wobble on again restores the speed limit that update lowers while wobble is off.
    if (!wobble && on)
        wobbleAmount = 4;
    wobble = on;
}

void TileMosaic::update()
{
    if (currentState == HIDDEN)
        return;
    const int32_t count = tileCount();

    if (currentState == ASSEMBLING) {
        // With 64 tiles at speed 10, all tiles show after 7 ticks (counter 70), which also exceeds
        // 64 and marks COMPLETE.
        counter += assembleSpeed;
        for (int32_t i = 0; i < count && i < counter; ++i)
            tiles[i]->shown = true;
        if (counter > count)
            currentState = COMPLETE;
    } else if (currentState == DISPERSING) {
        counter += disperseSpeed;
        for (int32_t i = 0; i < count && i < counter; ++i)
            tiles[i]->shown = false;
        // The extra disperseSpeed keeps the mosaic DISPERSING for one more step after the counter
        // passes the count. For example, 64 tiles at speed 12 turn HIDDEN when the counter reaches
        // 84, on the 7th tick.
        if (counter > count + disperseSpeed)
            currentState = HIDDEN;
    }

    tickCount += 1;

    if (tickCount % 3 == 1) {
        for (auto& t : tiles) {
            if (!t->shown)
                continue;
            // The error uses the offset chosen at the previous movement step. So the first step
            // after explode still aims at the thrown-out place, and only later steps aim home with
            // a small offset.
            const int32_t ex = t->homeX + t->offsetX - t->x;
            const int32_t ey = t->homeY + t->offsetY - t->y;
            if (wobble) {
                t->offsetX = (gameRandom() % 5) - 2;
                t->offsetY = (gameRandom() % 5) - 2;
            } else {
                t->offsetX = t->offsetY = 0;
            }
            t->vx = steer(t->vx, ex, wobbleAmount);
            t->vy = steer(t->vy, ey, wobbleAmount);
            t->x += t->vx;
            t->y += t->vy;
        }
    }

    // Swapping two tiles every tenth tick changes the order of later reveals, hides and drawing.
    if (tickCount % 10 == 1 && count > 0) {
        int32_t a = gameRandom() % count;
        int32_t b = gameRandom() % count;
        std::swap(tiles[a], tiles[b]);
    }

    // While wobble is off, the limit drops by one every 15 ticks. From 4 it reaches 0 after 60
    // ticks, and steer then neither caps nor damps the velocity.
    if (!wobble && tickCount % 15 == 0 && wobbleAmount > 0)
        wobbleAmount -= 1;

    // Wrapping tickCount keeps the periodic tests going without overflow.
    if (tickCount > 100000)
        tickCount = 0;
}

namespace {

// The rectangle shown tiles cover, outlines included, one tile at a time.
struct TileBounds {
    // Starting at the extremes means the first tile added sets all four sides. With no tile added,
    // left exceeds right and rect is empty.
    long long left = LLONG_MAX, top = LLONG_MAX, right = LLONG_MIN, bottom = LLONG_MIN;
    void add(const MosaicTile& t, int32_t tw, int32_t th)
    {
        left = std::min<long long>(left, t.x - 1);
        top = std::min<long long>(top, t.y - 1);
        // Outlines run from x-1 to x+tileWidth+2 inclusive, as draw paints them, so the exclusive
        // right edge is x+tileWidth+3. long long keeps this from overflowing near INT32_MAX.
        right = std::max<long long>(right, static_cast<long long>(t.x) + tw + 3);
        bottom = std::max<long long>(bottom, static_cast<long long>(t.y) + th + 3);
    }
    PixelRect rect() const
    {
        if (left >= right || top >= bottom)
            return {};
        const auto clamp = [](long long v) {
            return static_cast<int32_t>(std::max<long long>(INT32_MIN, std::min<long long>(v, INT32_MAX)));
        };
        // Clamping keeps a rectangle of far-flung tiles within int32_t.
        return {clamp(left), clamp(top), clamp(right - left), clamp(bottom - top)};
    }
};

} // namespace

PixelRect TileMosaic::bounds() const
{
    if (currentState == HIDDEN)
        return {};
    TileBounds b;
    for (const auto& t : tiles)
        if (t->shown)
            b.add(*t, tileWidth, tileHeight);
    return b.rect();
}

uint64_t TileMosaic::drawingVersion()
{
    PixelRect box;
    return drawingVersion(box);
}

uint64_t TileMosaic::drawingVersion(PixelRect& box)
{
    // One pass: the bounds, and whether the shown tiles are those drawn
    // when last asked (the state and tile size first, then each shown
    // tile's place and colour in array order).
    bool same = drawn_.size() >= 3 && drawn_[0] == currentState && drawn_[1] == tileWidth && drawn_[2] == tileHeight;
    // drawn_ holds the state, tile width and tile height, then x, y and colour for each shown tile
    // in order, so two shown tiles make 9 entries. k equal to the size then confirms that no tile
    // was dropped or added.
    size_t k = 3;
    TileBounds b;
    if (currentState != HIDDEN)
        for (const auto& tile : tiles) {
            const MosaicTile& t = *tile;
            if (!t.shown)
                continue;
            b.add(t, tileWidth, tileHeight);
            same =
                same && k + 3 <= drawn_.size() && drawn_[k] == t.x && drawn_[k + 1] == t.y && drawn_[k + 2] == t.colour;
            k += 3;
        }
    box = currentState == HIDDEN ? PixelRect{} : b.rect();
    // An unchanged drawing keeps its version, so a caller comparing versions can skip redrawing.
    if (same && k == drawn_.size())
        return drawing_.value();
    drawn_.clear();
    drawn_.push_back(currentState);
    drawn_.push_back(tileWidth);
    drawn_.push_back(tileHeight);
    if (currentState != HIDDEN)
        for (const auto& t : tiles)
            if (t->shown) {
                drawn_.push_back(t->x);
                drawn_.push_back(t->y);
                drawn_.push_back(t->colour);
            }
    drawing_.advance();
    return drawing_.value();
}

void TileMosaic::draw(BITMAP* target) const
{
    if (currentState == HIDDEN || !target)
        return;
    Scene* scene = Scene::instance();
    // The fast path returns false when it cannot draw, leaving the Allegro drawing below to run.
    if (scene && scene->frameCaches() && drawMosaicTiles8(*this, target))
        return;
    const int pictureOutline = scene ? scene->colour(Colour::LIGHT_GREY) : 0;
    for (const auto& t : tiles) {
        if (!t->shown)
            continue;
        const bool picture = t->colour > 0;
        // Rectangle tiles have colour 0 and take the fixed palette indices. Picture tiles fill
        // with their pixel colour and take the scene's light grey outline.
        const int fill = picture ? t->colour : RECT_FILL;
        const int outline = picture ? pictureOutline : RECT_OUTLINE;
        const int x1 = t->x - 1, y1 = t->y - 1;
        const int x2 = t->x + tileWidth + 2, y2 = t->y + tileHeight + 2;
        rectfill(target, x1, y1, x2, y2, fill);
        rect(target, x1, y1, x2, y2, outline);
    }
}
