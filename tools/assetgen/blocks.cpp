// Pictures of the blocks, floor tiles and props: every one 40 x 36 pixels, the
// size of a 2 by 2 cell sprite, drawn on index 0 (transparent), in the house
// style: ink outlines, light from the top left, a soft shadow under whatever
// stands up from the floor.

#include "assetgen.h"

#include <cmath>
#include <string>

namespace assetgen {
namespace {

using namespace pal;

constexpr int W = 40;
constexpr int H = 36;
const char* const kData = "game.dat";

BITMAP* blank()
{
    BITMAP* b = create_bitmap_ex(8, W, H);
    clear_to_color(b, 0);
    return b;
}

// Something standing up from the floor: outlined, with its shadow.
void emit(Sink& sink, const std::string& name, BITMAP* b)
{
    style::outline(b, style::ink());
    style::dropShadow(b, 1, 2);
    sink.bitmap(kData, name, b);
    destroy_bitmap(b);
}

// Something lying flat on the floor: outlined, no shadow.
void emitFlat(Sink& sink, const std::string& name, BITMAP* b)
{
    style::outline(b, style::ink());
    sink.bitmap(kData, name, b);
    destroy_bitmap(b);
}

// A bevelled box: light top-left edges, dark bottom-right edges.
void bevel(BITMAP* b, int x1, int y1, int x2, int y2, Ramp r, int face) { style::litBox(b, x1, y1, x2, y2, r, face); }

// A block standing on the floor: the face, and a shadow strip at the bottom.
BITMAP* block(Ramp r, int face)
{
    BITMAP* b = blank();
    bevel(b, 1, 1, W - 3, H - 5, r, face);
    return b;
}

// The same block shrunk toward its centre by `step` of 4 (falling into a hole).
BITMAP* shrunk(Ramp r, int face, int step)
{
    BITMAP* b = blank();
    int dx = step * 4, dy = step * 4;
    if (W - 2 * dx > 4 && H - 2 * dy > 4)
        bevel(b, 1 + dx, 1 + dy, W - 3 - dx, H - 5 - dy, r, face - step);
    return b;
}

// A blast of fire, grown by `step` (0..3).
BITMAP* blast(int step)
{
    BITMAP* b = blank();
    int cx = W / 2, cy = H / 2;
    int radius = 6 + step * 4;
    for (int i = 0; i < 12; ++i) {
        double a = i * 3.14159265 / 6 + step * 0.4;
        int x = cx + int(std::cos(a) * radius);
        int y = cy + int(std::sin(a) * radius * 0.9);
        circlefill(b, x, y, 3 + step, shade(ORANGE, 9 + (i % 3) * 2));
    }
    circlefill(b, cx, cy, radius - 2, shade(YELLOW, 12 - step * 2));
    circlefill(b, cx, cy, radius / 3, WHITE);
    return b;
}

// Smoke left over after a blast.
BITMAP* smoke(int step)
{
    BITMAP* b = blank();
    for (int i = 0; i < 5; ++i) {
        int x = 8 + i * 6, y = 20 - (i % 2) * 6 - step * 3;
        circlefill(b, x, y, 5 - step, shade(GREY, 6 + i));
    }
    return b;
}

// Cracks spreading through a smash block, `step` 0..3.
BITMAP* crumble(int step)
{
    BITMAP* b = blank();
    if (step < 3) {
        bevel(b, 1 + step * 2, 1 + step * 3, W - 3 - step * 2, H - 5, BROWN, 8 - step);
        for (int i = 0; i <= step; ++i) {
            line(b, 6 + i * 9, 3, 14 + i * 7, H - 6, shade(BROWN, 1));
            line(b, 14 + i * 7, 12, 24 + i * 4, 20, shade(BROWN, 2));
        }
    }
    for (int i = 0; i < 6; ++i)
        rectfill(b, 3 + i * 6, H - 8 + (i % 2) * 2, 6 + i * 6, H - 5 + (i % 2) * 2, shade(BROWN, 5));
    return b;
}

void slideBlocks(Sink& sink)
{
    // Slide block: grey stone with a square inlay.
    BITMAP* s = block(GREY, 9);
    rect(s, 10, 9, W - 11, H - 12, shade(GREY, 5));
    emit(sink, "BLOCK_SLIDE", s);
    for (int i = 1; i <= 3; ++i)
        emit(sink, "BLOCK_SLIDE_FALL_" + std::to_string(i), shrunk(GREY, 9, i));

    // Orba block: a teal block with a round Orba mark.
    BITMAP* o = block(TEAL, 8);
    circlefill(o, W / 2, (H - 3) / 2, 9, shade(CYAN, 12));
    circle(o, W / 2, (H - 3) / 2, 9, shade(TEAL, 3));
    circlefill(o, W / 2 - 3, (H - 3) / 2 - 3, 2, WHITE);
    emit(sink, "BLOCK_ORBA", o);
    for (int i = 1; i <= 3; ++i)
        emit(sink, "BLOCK_ORBA_FALL_" + std::to_string(i), shrunk(TEAL, 8, i));

    // Reaction block: violet with arrows to all four sides.
    BITMAP* r = block(VIOLET, 8);
    int cx = W / 2, cy = (H - 3) / 2;
    triangle(r, cx, 5, cx - 5, 11, cx + 5, 11, shade(PINK, 13));
    triangle(r, cx, H - 8, cx - 5, H - 14, cx + 5, H - 14, shade(PINK, 13));
    triangle(r, 5, cy, 11, cy - 5, 11, cy + 5, shade(PINK, 13));
    triangle(r, W - 6, cy, W - 12, cy - 5, W - 12, cy + 5, shade(PINK, 13));
    emit(sink, "BLOCK_REACTION", r);
    BITMAP* rl = block(VIOLET, 11);
    circlefill(rl, cx, cy, 6, shade(PINK, 15));
    emit(sink, "BLOCK_REACTION_LIT", rl);
    for (int i = 1; i <= 3; ++i)
        emit(sink, "BLOCK_REACTION_FALL_" + std::to_string(i), shrunk(VIOLET, 8, i));

    // Dynamite: three red sticks with a fuse.
    for (int lit = 0; lit < 2; ++lit) {
        BITMAP* d = blank();
        for (int i = 0; i < 3; ++i) {
            int x = 6 + i * 10;
            rectfill(d, x, 8, x + 8, H - 4, shade(RED, 9));
            vline(d, x + 1, 9, H - 5, shade(RED, 13));
            vline(d, x + 7, 9, H - 5, shade(RED, 5));
        }
        rectfill(d, 5, 18, W - 6, 21, shade(SAND, 10));
        line(d, W / 2, 8, W / 2 + 6, 2, shade(SAND, 6));
        if (lit)
            circlefill(d, W / 2 + 6, 2, 2, shade(YELLOW, 15));
        emit(sink, lit ? "DYNAMITE_LIT" : "DYNAMITE", d);
    }
    for (int i = 1; i <= 3; ++i)
        emit(sink, "DYNAMITE_FALL_" + std::to_string(i), shrunk(RED, 9, i));

    // Tilt block and Orba tilt: ramps with a tilted bar.
    BITMAP* t = block(SKY, 8);
    line(t, 6, H - 10, W - 7, 6, shade(BLUE, 3));
    line(t, 6, H - 9, W - 7, 7, shade(BLUE, 3));
    emit(sink, "BLOCK_TILT", t);
    for (int i = 1; i <= 3; ++i)
        emit(sink, "BLOCK_TILT_FALL_" + std::to_string(i), shrunk(SKY, 8, i));
    BITMAP* ot = block(MOSS, 8);
    line(ot, 6, H - 10, W - 7, 6, shade(GREEN, 14));
    circlefill(ot, W / 2, (H - 3) / 2, 5, shade(CYAN, 12));
    emit(sink, "BLOCK_ORBATILT", ot);
    for (int i = 1; i <= 3; ++i)
        emit(sink, "BLOCK_ORBATILT_FALL_" + std::to_string(i), shrunk(MOSS, 8, i));

    for (int i = 0; i < 4; ++i)
        emit(sink, "BLAST_" + std::to_string(i + 1), blast(i));
    for (int i = 0; i < 3; ++i)
        emit(sink, "SMOKE_" + std::to_string(i + 1), smoke(i));
}

void struckBlocks(Sink& sink)
{
    // Smash block: brown bricks.
    BITMAP* s = block(BROWN, 8);
    for (int y = 6; y < H - 6; y += 7)
        hline(s, 3, y, W - 4, shade(BROWN, 3));
    for (int y = 0; y < 4; ++y)
        for (int x = (y % 2) * 6 + 8; x < W - 4; x += 12)
            vline(s, x, 3 + y * 7, 6 + y * 7 + 2, shade(BROWN, 3));
    emit(sink, "BLOCK_SMASH", s);
    for (int i = 0; i < 4; ++i)
        emit(sink, "BLOCK_SMASH_BREAK_" + std::to_string(i + 1), crumble(i));

    // Detonator: a box with a plunger; lit while counting; scorched when dead.
    for (int v = 0; v < 3; ++v) {
        BITMAP* d = blank();
        Ramp r = v == 2 ? GREY : ORANGE;
        bevel(d, 3, 12, W - 4, H - 4, r, v == 2 ? 4 : 9);
        rectfill(d, W / 2 - 2, 4, W / 2 + 1, 12, shade(GREY, 10));
        rectfill(d, W / 2 - 9, 2, W / 2 + 8, 5, shade(GREY, v == 2 ? 4 : 12));
        circlefill(d, W / 2, 23, 4, v == 1 ? shade(RED, 15) : shade(RED, 4));
        emit(sink, v == 0 ? "DETONATOR" : v == 1 ? "DETONATOR_LIT" : "DETONATOR_DEAD", d);
    }

    // Switch block: a lamp in a frame, dark when off, bright when on.
    for (int on = 0; on < 2; ++on) {
        BITMAP* b = block(BLUE, 7);
        rectfill(b, 10, 8, W - 11, H - 12, shade(BLUE, 2));
        circlefill(b, W / 2, (H - 3) / 2, 7, on ? shade(YELLOW, 15) : shade(YELLOW, 3));
        if (on)
            circle(b, W / 2, (H - 3) / 2, 9, shade(YELLOW, 11));
        emit(sink, on ? "SWITCHBLOCK_ON" : "SWITCHBLOCK_OFF", b);
    }

    // Spring: coils standing up, or pressed flat into the floor.
    BITMAP* up = blank();
    rectfill(up, 4, H - 8, W - 5, H - 3, shade(GREY, 6));
    for (int i = 0; i < 5; ++i)
        ellipse(up, W / 2, H - 11 - i * 5, 13, 3, shade(GREEN, 8 + i));
    bevel(up, 5, 1, W - 6, 7, GREEN, 10);
    emit(sink, "SPRING_UP", up);
    BITMAP* down = blank();
    rectfill(down, 4, 12, W - 5, H - 6, shade(GREY, 4));
    for (int i = 0; i < 3; ++i)
        ellipse(down, W / 2, 16 + i * 4, 13, 2, shade(GREEN, 7 + i));
    bevel(down, 5, 11, W - 6, 15, GREEN, 9);
    emit(sink, "SPRING_FLAT", down);
}

// A floor plate, 40 x 36, flat on the ground.
BITMAP* plate(Ramp r, int face)
{
    BITMAP* b = blank();
    rectfill(b, 1, 1, W - 2, H - 2, shade(r, face));
    hline(b, 1, 1, W - 2, shade(r, face + 3));
    vline(b, 1, 1, H - 2, shade(r, face + 2));
    hline(b, 2, H - 2, W - 2, shade(r, face - 3));
    vline(b, W - 2, 2, H - 2, shade(r, face - 3));
    return b;
}

void floorTiles(Sink& sink)
{
    // Deform tile: a raised plate, or the same plate sunk flush with the floor.
    BITMAP* raised = blank();
    bevel(raised, 1, 1, W - 2, H - 5, SAND, 10);
    rectfill(raised, 1, H - 4, W - 2, H - 2, shade(SAND, 3));
    emitFlat(sink, "TILE_DEFORM_UP", raised);
    BITMAP* low = plate(SAND, 6);
    line(low, 4, 4, W - 5, H - 5, shade(SAND, 3));
    line(low, W - 5, 4, 4, H - 5, shade(SAND, 3));
    emitFlat(sink, "TILE_DEFORM_DOWN", low);

    // Hole: a dark pit; filled, rubble level with the floor.
    BITMAP* hole = blank();
    ellipsefill(hole, W / 2, H / 2, W / 2 - 2, H / 2 - 2, shade(GREY, 1));
    ellipse(hole, W / 2, H / 2, W / 2 - 2, H / 2 - 2, shade(BROWN, 4));
    ellipsefill(hole, W / 2, H / 2 + 2, W / 2 - 7, H / 2 - 7, 0 + shade(GREY, 0));
    emitFlat(sink, "TILE_HOLE", hole);
    BITMAP* full = plate(BROWN, 6);
    for (int i = 0; i < 8; ++i)
        circlefill(full, 6 + (i * 11) % 28, 6 + (i * 7) % 24, 3, shade(BROWN, 9));
    emitFlat(sink, "TILE_HOLE_FULL", full);

    // Switch tile: a pressure plate with a lamp.
    for (int on = 0; on < 2; ++on) {
        BITMAP* b = plate(GREY, 7);
        rectfill(b, 8, 7, W - 9, H - 8, on ? shade(GREEN, 12) : shade(GREEN, 3));
        emitFlat(sink, on ? "TILE_SWITCH_ON" : "TILE_SWITCH_OFF", b);
    }

    // Teleport: rings that pulse; grey when the target is taken.
    for (int f = 0; f < 3; ++f) {
        BITMAP* b = plate(VIOLET, 3);
        for (int i = 0; i < 3; ++i) {
            int rad = 4 + ((i * 5 + f * 2) % 15);
            ellipse(b, W / 2, H / 2, rad, rad * 9 / 10, shade(PINK, 8 + i * 3));
        }
        emitFlat(sink, "TILE_TELEPORT_" + std::to_string(f + 1), b);
    }
    BITMAP* off = plate(GREY, 4);
    ellipse(off, W / 2, H / 2, 12, 11, shade(GREY, 8));
    emitFlat(sink, "TILE_TELEPORT_OFF", off);

    // Tilt tile: a plate with four arrows; lit while active.
    for (int on = 0; on < 2; ++on) {
        BITMAP* b = plate(SKY, on ? 8 : 4);
        int cx = W / 2, cy = H / 2, c = on ? shade(YELLOW, 15) : shade(SKY, 12);
        triangle(b, cx, 4, cx - 4, 9, cx + 4, 9, c);
        triangle(b, cx, H - 5, cx - 4, H - 10, cx + 4, H - 10, c);
        triangle(b, 4, cy, 9, cy - 4, 9, cy + 4, c);
        triangle(b, W - 5, cy, W - 10, cy - 4, W - 10, cy + 4, c);
        circlefill(b, cx, cy, 3, c);
        emitFlat(sink, on ? "TILE_TILT_ACTIVE" : "TILE_TILT", b);
    }

    // Prop: a standing lamp, dark or lit.
    for (int on = 0; on < 2; ++on) {
        BITMAP* b = blank();
        rectfill(b, W / 2 - 8, H - 5, W / 2 + 7, H - 2, shade(GREY, 5));
        rectfill(b, W / 2 - 1, 12, W / 2, H - 5, shade(GREY, 8));
        circlefill(b, W / 2, 8, 7, on ? shade(YELLOW, 15) : shade(YELLOW, 4));
        if (on)
            circle(b, W / 2, 8, 9, shade(ORANGE, 12));
        emit(sink, on ? "PROP_LAMP_ON" : "PROP_LAMP_OFF", b);
    }
}

void produce(Sink& sink)
{
    slideBlocks(sink);
    struckBlocks(sink);
    floorTiles(sink);
}

} // namespace

ASSETGEN_PRODUCER("blocks", produce);

} // namespace assetgen
