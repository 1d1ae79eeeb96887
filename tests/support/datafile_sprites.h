#pragma once

// Drawing a run-length or compiled sprite from a datafile the way the checks
// must make safe: a run-length one whole inside a bitmap of its depth and cut
// at its edges, a compiled one (never clipped) well inside.

#include <allegro.h>

// Draws d when it is a run-length or compiled sprite; false for any other object.
inline bool drawSpriteObject(const DATAFILE* d)
{
    if (d->type == DAT_RLE_SPRITE) {
        RLE_SPRITE* r = static_cast<RLE_SPRITE*>(d->dat);
        BITMAP* target = create_bitmap_ex(r->color_depth, r->w + 8, r->h + 8);
        if (target) {
            draw_rle_sprite(target, r, 4, 4);
            draw_rle_sprite(target, r, -3, -2);
            draw_rle_sprite(target, r, 10, 7);
            destroy_bitmap(target);
        }
        return true;
    }
    if (d->type == DAT_C_SPRITE || d->type == DAT_XC_SPRITE) {
        COMPILED_SPRITE* c = static_cast<COMPILED_SPRITE*>(d->dat);
        BITMAP* target = create_bitmap_ex(c->color_depth, c->w + 8, c->h + 8);
        if (target) {
            draw_compiled_sprite(target, c, 4, 4);
            destroy_bitmap(target);
        }
        return true;
    }
    return false;
}
