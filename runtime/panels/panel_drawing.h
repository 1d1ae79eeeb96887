#pragma once

// What the panels and the screens draw their pictures, boxes and still texts
// with. With the Scene's frame caches on, the game's own row writers put the
// same bytes as Allegro's calls would on an 8-bit memory bitmap, without
// Allegro's calls per line; with them off (or on any other bitmap), Allegro.

#include <allegro.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "runtime/scene/kept_layer.h"

// draw_sprite(target, picture, x, y).
void drawPicture(BITMAP* target, BITMAP* picture, int x, int y);

// rectfill(target, x1, y1, x2, y2, colour).
void fillBox(BITMAP* target, int x1, int y1, int x2, int y2, int colour);

// The corners and colour of a fillBox.
struct SolidBox {
    int x1, y1, x2, y2, colour;
};

// clear_to_color(target, fill), then fillBox for each of boxes in turn (at
// most 64). With the row writers each row within the clip is written once:
// made of the fill and the boxes that cross it, or copied from the row above
// when the same boxes cross both. A screen's background with its frames
// costs one pass instead of one and a half.
void fillThenBoxes(BITMAP* target, int fill, std::initializer_list<SolidBox> boxes);

// circle(target, x, y, radius, colour): Allegro's own point sequence
// (do_circle), each point written into the row within the clip.
void drawCircle(BITMAP* target, int x, int y, int radius, int colour);

// A still drawing (texts, pictures) kept and put on the frame as it stands,
// drawn again only when one of the revisions its owner hands in (those of
// what the drawing reads, see revision.h) or the Scene's look revision
// (datafile, palette and colours, font) has moved on.
class KeptStill {
public:
    // With clearFirst, target is to be cleared to 0 first (see KeptLayer::draw).
    void draw(BITMAP* target, std::initializer_list<uint64_t> revisions, const std::function<void(BITMAP*)>& paint,
              bool clearFirst = false);

private:
    std::vector<int32_t> key_;
    KeptLayer layer_;
};
