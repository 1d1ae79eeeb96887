#pragma once

// The box effect of small outlined tiles: a rectangle, or a datafile picture
// magnified pixel by pixel, drawn as tiles that appear in random order, jitter
// about their home places (the wobble), fly apart on an explosion and vanish
// again in random order. Each user owns its mosaics, calls update once per
// tick and draw once per frame, and reads state().

#include <allegro.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/geometry.h"
#include "runtime/core/revision.h"

struct MosaicTile {
    int32_t x = 0, y = 0;             // current top-left corner, screen pixels
    int32_t homeX = 0, homeY = 0;     // place in the complete shape
    int32_t vx = 0, vy = 0;           // velocity, pixels per movement step
    int32_t offsetX = 0, offsetY = 0; // target offset from home
    bool shown = false;               // drawn and moving
    int32_t colour = 0;               // fill palette index; 0 for rectangle tiles
};

class TileMosaic {
public:
    // Values of state().
    static constexpr int32_t HIDDEN = 0;
    static constexpr int32_t ASSEMBLING = 1;
    static constexpr int32_t COMPLETE = 2;
    static constexpr int32_t DISPERSING = 3;

    // Palette indices of rectangle tiles, whatever the palette.
    static constexpr int RECT_FILL = 82;
    static constexpr int RECT_OUTLINE = 159;

    TileMosaic() = default;
    ~TileMosaic() = default;
    TileMosaic(const TileMosaic&) = delete;
    TileMosaic& operator=(const TileMosaic&) = delete;

    // A rectangle of tiles of the current tile size, numbered row by row.
    void setRect(int32_t x, int32_t y, int32_t w, int32_t h);
    // One tile of tw x th per non-zero pixel of the named datafile picture,
    // scanned column by column. An unknown name leaves the mosaic as it was
    // (apart from origin, size fields and tile size).
    void setShape(int32_t x, int32_t y, const std::string& pictureName, int32_t tw, int32_t th);
    // Hide every tile at home, shuffle, begin assembling.
    void start();
    void disperse();
    void hide();
    void reset();
    // Throws the tiles away from (cx, cy); mode 0, 1, or -1 for a random one
    // of the two. Strength must be 1 or more.
    void explode(int32_t strength, int32_t cx, int32_t cy, int32_t mode);
    void setWobble(bool on);
    void setWobbleAmount(int32_t amount) { wobbleAmount = amount; }
    void setAssembleSpeed(int32_t speed) { assembleSpeed = speed; }
    void setDisperseSpeed(int32_t speed) { disperseSpeed = speed; }
    void update();
    // With the Scene's frame caches on, written straight into an 8-bit
    // memory bitmap's rows (the same bytes as Allegro's); otherwise tile by
    // tile with Allegro's rectfill and rect. Nothing is kept: drawing the
    // tiles costs no more than copying a kept drawing of them would.
    void draw(BITMAP* target) const;
    // The rectangle the shown tiles cover, outlines included (empty when
    // none shows).
    PixelRect bounds() const;
    // A count moved on whenever what draw draws (the state, the tile size,
    // the shown tiles' places and colours) differs from what it drew when
    // last asked: a report's version of the tiles.
    uint64_t drawingVersion();
    // The same, with bounds() as it stands (in the same pass).
    uint64_t drawingVersion(PixelRect& bounds);
    int32_t state() const { return currentState; }

    int32_t tileCount() const { return static_cast<int32_t>(tiles.size()); }

    int32_t originX = 0, originY = 0;
    int32_t width = 0, height = 0; // rectangle size (0 for a picture mosaic)
    int32_t columns = 0, rows = 0; // tiles across and down (0 for a picture)
    // Array order is the order in which tiles appear, vanish and are drawn.
    std::vector<std::unique_ptr<MosaicTile>> tiles;
    int32_t tileWidth = 10, tileHeight = 10;
    int32_t currentState = HIDDEN; // read through state()
    int32_t counter = 0;           // tiles handled while assembling/dispersing
    int32_t tickCount = 0;         // ticks since start or shape change
    bool wobble = true;
    int32_t wobbleAmount = 4;   // speed limit, pixels per movement step
    int32_t assembleSpeed = 10; // tiles revealed per tick
    int32_t disperseSpeed = 12; // tiles hidden per tick

private:
    void shuffle();
    void resetSettings();
    // What draw drew when drawingVersion was last asked, and its count.
    std::vector<int32_t> drawn_;
    Revision drawing_;
};
