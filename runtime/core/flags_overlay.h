#pragma once

// The flags shown over a frame while debugging: the units digit of each set
// flag of 0..29, flags 0..9 on the first line, 10..19 and 20..29 below.

#include <allegro.h>

class AreaFlags;

namespace flagsoverlay {

// Draws in palette index 255 at the top left of the bitmap, in Allegro's own
// font; nothing else of the bitmap changes. A null bitmap draws nothing.
void draw(BITMAP* bmp, const AreaFlags& flags);

} // namespace flagsoverlay
