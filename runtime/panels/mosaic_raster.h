#pragma once

// A tile mosaic's shown tiles written straight into the rows of an 8-bit
// memory bitmap: the same bytes as its Allegro drawing (for each tile in
// array order a rectfill, then a rect over the same corners, each cut to the
// clipping rectangle), without Allegro's calls per line. Most tiles are 9 to
// 16 pixels wide with the outline, and lie inside the clip: each of their
// rows is two 8-byte stores.

#include <allegro.h>

class TileMosaic;

// False, drawing nothing, when target is not an 8-bit memory bitmap, the
// drawing mode is not solid, or there is no Scene; the caller then draws with
// Allegro.
bool drawMosaicTiles8(const TileMosaic& mosaic, BITMAP* target);
