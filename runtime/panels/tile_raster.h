#pragma once

// Outlined rectangles written straight into 8-bit rows, the same bytes as
// Allegro's rectfill followed by rect over the same corners on an 8-bit
// memory bitmap, without Allegro's calls per line. The tile mosaics' cut
// tiles and the dialogue box's "typed" mark are drawn with these.

#include <allegro.h>

#include <cstdint>

#include "runtime/scene/masked_copy.h"

// rectfill(x1, y1, x2, y2, fill) then rect(x1, y1, x2, y2, outline) with
// x1 <= x2 and y1 <= y2 on the 8-bit rows lines (pixel (x, y) is
// lines[y][x]), cut to clip, which must lie inside them (the rows of an 8-bit
// memory bitmap).
void outlinedRect8(uint8_t* const* lines, const RasterClip& clip, int x1, int y1, int x2, int y2, uint8_t fill,
                   uint8_t outline);

// The same on an 8-bit memory bitmap, cut to its clipping rectangle; the
// corners may come in any order, as Allegro takes them. False, drawing
// nothing, when bmp is not an 8-bit memory bitmap.
bool outlinedRectOn8(BITMAP* bmp, int x1, int y1, int x2, int y2, int fill, int outline);
