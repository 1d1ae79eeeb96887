/*
 * Builds the glyph grid that Sink::font takes: the 95 characters ' ' to '~' in rows of 16, each
 * painted by the caller's function into its own cell.
 */
#include "assetgen.h"

namespace assetgen {

BITMAP* fontGrid(int cellW, int cellH, GlyphPainter draw)
{
    const int first = ' ', last = '~', perRow = 16;
    int count = last - first + 1;
    int rows = (count + perRow - 1) / perRow;
    // A one-pixel border of colour 255 surrounds and separates the cells; cellW 8, cellH 10 gives
    // 6 rows and a 145 by 67 grid.
    BITMAP* grid = create_bitmap_ex(8, 1 + perRow * (cellW + 1), 1 + rows * (cellH + 1));
    clear_to_color(grid, 255);
    for (int i = 0; i < count; ++i) {
        int x = 1 + (i % perRow) * (cellW + 1);
        int y = 1 + (i / perRow) * (cellH + 1);
        BITMAP* cell = create_sub_bitmap(grid, x, y, cellW, cellH);
        clear_to_color(cell, 0);
        draw(cell, first + i);
        destroy_bitmap(cell);
    }
    return grid;
}

} // namespace assetgen
