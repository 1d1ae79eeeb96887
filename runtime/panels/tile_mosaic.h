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
    ~TileMosaic();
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
    // memory bitmap's rows (the same bytes), and kept: while the tiles stand
    // as they were drawn last on a target of that size and clip, the kept
    // drawing is copied; with them off, tile by tile with Allegro.
    void draw(BITMAP* target) const;
    int32_t state() const { return currentState; }

    int32_t tileCount() const { return static_cast<int32_t>(tiles.size()); }

    // The kept drawing (see draw) made to stand for the tiles as they are on
    // target: a number that changes whenever it is drawn again; -1 when it
    // cannot serve (the frame caches off, another kind of target). The
    // drawing holds nothing outside the rows keptRows gives.
    int64_t keep(BITMAP* target) const;
    bool keptRows(int& top, int& bottom) const;
    // Right after keep(target) gave a number: the kept drawing, 0 where no
    // tile sets a pixel (null: none).
    const BITMAP* keptDrawing() const { return keptFor_ ? kept_ : nullptr; }
    // Right after keep(target) gave a number: the kept drawing onto target,
    // nothing checked again.
    bool drawKept(BITMAP* target) const;

    int32_t originX = 0, originY = 0;
    int32_t width = 0, height = 0;   // rectangle size (0 for a picture mosaic)
    int32_t columns = 0, rows = 0;   // tiles across and down (0 for a picture)
    // Array order is the order in which tiles appear, vanish and are drawn.
    std::vector<std::unique_ptr<MosaicTile>> tiles;
    int32_t tileWidth = 10, tileHeight = 10;
    int32_t currentState = HIDDEN;   // read through state()
    int32_t counter = 0;             // tiles handled while assembling/dispersing
    int32_t tickCount = 0;           // ticks since start or shape change
    bool wobble = true;
    int32_t wobbleAmount = 4;        // speed limit, pixels per movement step
    int32_t assembleSpeed = 10;      // tiles revealed per tick
    int32_t disperseSpeed = 12;      // tiles hidden per tick

private:
    void shuffle();
    void resetSettings();

    // The tiles drawn on a cleared bitmap of the target's size; the key they
    // were drawn with (target's shape, tile size, outline colour, each tile's
    // place and fill); the rows and columns holding them.
    mutable BITMAP* kept_ = nullptr;
    mutable std::vector<int32_t> keptKey_, keyScratch_;
    mutable int keptTop_ = 0, keptBottom_ = 0, keptLeft_ = 0, keptRight_ = 0;
    mutable uint64_t keptBuilds_ = 0;
    mutable const BITMAP* keptFor_ = nullptr; // the target keep last made it stand for
};
