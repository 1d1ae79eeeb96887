// Pictures of the hero, Pell: 40 x 36 pixels (a 2 by 2 cell sprite) on index 0
// (transparent). Facing down, up and right; the left-facing frames are the
// right-facing ones flipped in hero.ani. Drawn in the house style: an ink
// outline, light from the top left, the tunic and skin shaded from their ramps.

#include "assetgen.h"

#include <string>

namespace assetgen {
namespace {

using namespace pal;

constexpr int W = 40;
constexpr int H = 36;
const char* const kData = "game.dat";

// SIDE draws Pell facing right: the eye and nose sit right of centre, and the back of the hair
// falls on the left.
enum class Facing { DOWN, UP, SIDE };
// KICK swaps the walking legs for a kicking pair; SMASH and TILT both raise the arms, and SMASH
// adds a flash between the fists.
enum class Pose { STAND, KICK, SMASH, TILT };

// Pell's colours, shared with the portrait (panels.cpp) and the title mosaic.
const int kSkin = shade(SAND, 13);
const int kSkinDark = shade(SAND, 9);
const int kHair = shade(BROWN, 6);
const int kHairLight = shade(BROWN, 9);
const int kTunic = shade(TEAL, 10);
const int kTunicDark = shade(TEAL, 6);
const int kTunicLight = shade(TEAL, 13);
const int kBoot = shade(BROWN, 4);
const int kEye = shade(VIOLET, 1);

BITMAP* blank()
{
    BITMAP* b = create_bitmap_ex(8, W, H);
    clear_to_color(b, 0);
    return b;
}

// No outline here, because pell rings the figure before adding its floor shadow, so the shadow and
// dissolving's sparkles stay unringed.
void emit(Sink& sink, const std::string& name, BITMAP* b)
{
    sink.bitmap(kData, name, b);
    destroy_bitmap(b);
}

// `step` -1, 0 or 1: which foot is forward in the walk.
void legs(BITMAP* b, Facing f, int step, Pose pose)
{
    const int cx = W / 2;
    if (pose == Pose::KICK) {
        if (f == Facing::SIDE) {
            rectfill(b, cx - 5, 26, cx - 1, 33, kTunicDark); // standing leg
            rectfill(b, cx - 6, 32, cx, 34, kBoot);
            rectfill(b, cx, 25, cx + 11, 28, kTunicDark); // kicking leg, out front
            rectfill(b, cx + 11, 24, cx + 15, 29, kBoot);
        } else {
            // Facing down, the kicking leg drops 2 pixels toward the viewer; facing up, it rises
            // 2.
            int lift = f == Facing::DOWN ? 2 : -2;
            rectfill(b, cx - 7, 26, cx - 3, 33, kTunicDark);
            rectfill(b, cx - 8, 32, cx - 2, 34, kBoot);
            rectfill(b, cx + 3, 26 + lift, cx + 7, 31 + lift, kTunicDark);
            // With lift 2 the boot would reach row 36, past the last row, so its bottom is clamped
            // at 35.
            rectfill(b, cx + 2, 31 + lift, cx + 8, 34 + lift > 35 ? 35 : 34 + lift, kBoot);
        }
        return;
    }
    // From the side the legs shift 2 pixels per step in opposite directions: step 1 crosses them
    // at cx-3..cx+1 and cx-1..cx+3, while step -1 spreads them to cx-7..cx-3 and cx+3..cx+7.
    int a = step * 2;
    if (f == Facing::SIDE) {
        rectfill(b, cx - 5 + a, 26, cx - 1 + a, 33, kTunicDark);
        rectfill(b, cx - 5 + a, 32, cx + 1 + a, 34, kBoot);
        rectfill(b, cx + 1 - a, 26, cx + 5 - a, 33, kTunicDark);
        rectfill(b, cx + 1 - a, 32, cx + 7 - a, 34, kBoot);
    } else {
        // From the front or back a step shortens one leg by 2 pixels, the left leg when step is
        // positive and the right when negative; step 0 plants both.
        rectfill(b, cx - 7, 26, cx - 3, 33 - (step > 0 ? 2 : 0), kTunicDark);
        rectfill(b, cx - 8, 32 - (step > 0 ? 2 : 0), cx - 2, 34 - (step > 0 ? 2 : 0), kBoot);
        rectfill(b, cx + 3, 26, cx + 7, 33 - (step < 0 ? 2 : 0), kTunicDark);
        rectfill(b, cx + 2, 32 - (step < 0 ? 2 : 0), cx + 8, 34 - (step < 0 ? 2 : 0), kBoot);
    }
}

void body(BITMAP* b, Facing f, Pose pose)
{
    const int cx = W / 2;
    // Tunic with a light edge and a belt.
    rectfill(b, cx - 9, 15, cx + 9, 27, kTunic);
    rectfill(b, cx + 5, 16, cx + 9, 27, kTunicDark);
    vline(b, cx - 9, 15, 27, kTunicLight);
    vline(b, cx - 8, 15, 22, kTunicLight);
    hline(b, cx - 9, 15, cx + 9, kTunicLight);
    hline(b, cx - 9, 23, cx + 9, shade(BROWN, 4));
    hline(b, cx - 9, 24, cx + 9, shade(BROWN, 2));
    if (f != Facing::UP)
        putpixel(b, cx, 23, shade(YELLOW, 13)); // buckle

    // Arms.
    if (pose == Pose::SMASH || pose == Pose::TILT) {
        // Raised arms run from row 17 up to fists centred on row 4, outside the head's span of
        // cx-8..cx+8.
        rectfill(b, cx - 13, 5, cx - 10, 17, kTunicLight);
        rectfill(b, cx + 10, 5, cx + 13, 17, kTunicDark);
        circlefill(b, cx - 11, 4, 2, kSkin);
        circlefill(b, cx + 11, 4, 2, kSkinDark);
        if (pose == Pose::SMASH) {
            // A flash between the fists.
            for (int i = -3; i <= 3; ++i) {
                putpixel(b, cx + i, 1, shade(YELLOW, 15));
                // This vertical stroke covers rows 0 to 4, with negative rows clamped to 0; the
                // horizontal stroke spans cx-3..cx+3 on row 1.
                putpixel(b, cx, 1 + i < 0 ? 0 : 1 + i, shade(YELLOW, 15));
            }
            putpixel(b, cx, 1, WHITE);
        }
    } else if (f == Facing::SIDE) {
        rectfill(b, cx - 2, 16, cx + 2, 24, kTunicDark);
        circlefill(b, cx + 1, 25, 2, kSkin);
    } else {
        rectfill(b, cx - 13, 16, cx - 11, 24, kTunicLight);
        rectfill(b, cx + 11, 16, cx + 13, 24, kTunicDark);
        circlefill(b, cx - 12, 25, 2, kSkin);
        circlefill(b, cx + 12, 25, 2, kSkinDark);
    }
}

void head(BITMAP* b, Facing f)
{
    const int cx = W / 2;
    circlefill(b, cx, 9, 8, kSkin);
    // Allegro arc angles count 256 to the circle, anticlockwise from the right, so -64 to 0 is a
    // quarter; radii 8 and 7 make the rim two pixels thick.
    arc(b, cx, 9, itofix(-64), itofix(0), 8, kSkinDark); // shaded lower right
    arc(b, cx, 9, itofix(-64), itofix(0), 7, kSkinDark);
    switch (f) {
    case Facing::DOWN:
        // Fringe on top, two eyes.
        rectfill(b, cx - 8, 1, cx + 8, 5, kHair);
        hline(b, cx - 6, 2, cx - 1, kHairLight);
        rectfill(b, cx - 4, 8, cx - 3, 10, kEye);
        rectfill(b, cx + 3, 8, cx + 4, 10, kEye);
        hline(b, cx - 1, 12, cx + 1, kSkinDark);
        break;
    case Facing::UP:
        // The hair sits one row above the face, so it covers the face except for a sliver of skin
        // on row 17.
        circlefill(b, cx, 8, 8, kHair);
        arc(b, cx, 8, itofix(40), itofix(110), 6, kHairLight);
        break;
    case Facing::SIDE:
        rectfill(b, cx - 8, 1, cx + 5, 5, kHair);
        rectfill(b, cx - 8, 1, cx - 3, 12, kHair);
        hline(b, cx - 6, 2, cx + 1, kHairLight);
        rectfill(b, cx + 4, 8, cx + 5, 10, kEye);
        putpixel(b, cx + 8, 11, kSkinDark); // nose
        break;
    }
}

// The parts are drawn legs, body, head, each over the last; the head circle reaches row 17, so it
// covers the tunic's top rows.
BITMAP* pell(Facing f, int step, Pose pose)
{
    BITMAP* b = blank();
    legs(b, f, step, pose);
    body(b, f, pose);
    head(b, f);
    style::outline(b, style::ink());
    // A shadow on the floor under the feet, behind the figure.
    for (int y = 32; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int dx = x - W / 2, dy = y - 34;
            // Only empty pixels in rows 32 to 35, inside an ellipse of half-width 11 and
            // half-height 2 around (20, 34), are shaded, dithered in two dark shades, so the
            // figure stays on top.
            if (getpixel(b, x, y) == 0 && dx * dx * 4 + dy * dy * 121 <= 4 * 121)
                putpixel(b, x, y, (x + y) & 1 ? shade(GREY, 0) : shade(VIOLET, 1));
        }
    return b;
}

// Dissolving into (or out of) the teleport: every `gap`-th line kept, with sparkles.
BITMAP* dissolving(int stage)
{
    BITMAP* b = pell(Facing::DOWN, 0, Pose::STAND);
    // Stage 1 blanks every odd row and stage 3 keeps one row in four, while the sparkles grow from
    // 9 to 15.
    const int gap = stage + 1;
    for (int y = 0; y < H; ++y)
        if (y % gap != 0)
            hline(b, 0, y, W - 1, 0);
    const int spark = shade(CYAN, 15);
    for (int i = 0; i < 6 + stage * 3; ++i) {
        // Sparkle centres lie in 2..37 and 2..33, so their one-pixel arms stay inside the picture;
        // at stage 1, i 0 gives (14, 16).
        int x = (7 + i * 13 + stage * 5) % (W - 4) + 2;
        int y = (3 + i * 7 + stage * 11) % (H - 4) + 2;
        putpixel(b, x, y, spark);
        putpixel(b, x - 1, y, shade(CYAN, 10));
        putpixel(b, x + 1, y, shade(CYAN, 10));
        putpixel(b, x, y - 1, shade(CYAN, 10));
        putpixel(b, x, y + 1, shade(CYAN, 10));
    }
    return b;
}

void produce(Sink& sink)
{
    struct Dir {
        Facing f;
        const char* name;
    };
    // Frame _1 is step 1 and frame _2 is step -1; each facing also gets a kick and a smash.
    for (Dir d : {Dir{Facing::DOWN, "DOWN"}, Dir{Facing::UP, "UP"}, Dir{Facing::SIDE, "SIDE"}}) {
        const std::string n = d.name;
        emit(sink, "HERO_" + n + "_0", pell(d.f, 0, Pose::STAND));
        emit(sink, "HERO_" + n + "_1", pell(d.f, 1, Pose::STAND));
        emit(sink, "HERO_" + n + "_2", pell(d.f, -1, Pose::STAND));
        emit(sink, "HERO_KICK_" + n, pell(d.f, 0, Pose::KICK));
        emit(sink, "HERO_SMASH_" + n, pell(d.f, 0, Pose::SMASH));
    }
    // Stage 0 would give a gap of 1 and remove nothing, so the stages start at 1.
    for (int stage = 1; stage <= 3; ++stage)
        emit(sink, "HERO_TELEPORT_" + std::to_string(stage), dissolving(stage));
    emit(sink, "HERO_TILT", pell(Facing::DOWN, 0, Pose::TILT));
}

} // namespace

ASSETGEN_PRODUCER("hero", produce);

} // namespace assetgen
