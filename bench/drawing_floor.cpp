// What the game's rain and its dialogue box cost in a real window at the
// least, beside which idle_cpu.sh sets the bare Allegro program: the bare
// program's window, keyboard, timer and wait, and on each tick only the
// drawing itself, done the plain way on a back buffer and sent with one blit
// a place.
//   drawing_floor rain   60 streaks, each staying 8 ticks at a place (the
//                        game's rain): a streak that moves is erased from
//                        the kept background, every streak is drawn again
//                        with fastline, and each moved streak's old and new
//                        box are sent;
//   drawing_floor box    the dialogue box's 600 tiles of 10 pixels, drawn 14
//                        wide, moving by up to 2 pixels on every third tick:
//                        the box's place is drawn again from the background
//                        and sent whole.
// No game, no frame record, no compare: whatever the game does beyond this
// is its own cost. SIGTERM or the close button ends it.
#include <cstdlib>
#include <cstring>

#include "bench/bare_window.h"

namespace {

constexpr int kDrops = 60, kHalfWidth = 15, kHalfHeight = 35;

struct Drop {
    int x, y, life;
};

void send(BITMAP* back, int x, int y, int w, int h)
{
    acquire_screen();
    blit(back, screen, x, y, x, y, w, h);
    release_screen();
}

// One tick of rain: the streaks that move, erased and sent at both places.
void rainTick(BITMAP* back, BITMAP* background, Drop* drops)
{
    int moved[kDrops][2], n = 0;
    for (int i = 0; i < kDrops; ++i)
        if (--drops[i].life < 1) {
            moved[n][0] = drops[i].x;
            moved[n][1] = drops[i].y;
            ++n;
            drops[i] = {std::rand() % SCREEN_W, std::rand() % SCREEN_H, 8};
        }
    for (int k = 0; k < n; ++k)
        blit(background, back, moved[k][0] - kHalfWidth, moved[k][1] - kHalfHeight, moved[k][0] - kHalfWidth,
             moved[k][1] - kHalfHeight, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1);
    for (int i = 0; i < kDrops; ++i)
        fastline(back, drops[i].x + kHalfWidth, drops[i].y - kHalfHeight, drops[i].x - kHalfWidth,
                 drops[i].y + kHalfHeight, i < kDrops / 4 ? 16 : 15);
    for (int i = 0, k = 0; i < kDrops; ++i)
        if (drops[i].life == 8) {
            send(back, moved[k][0] - kHalfWidth, moved[k][1] - kHalfHeight, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1);
            send(back, drops[i].x - kHalfWidth, drops[i].y - kHalfHeight, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1);
            ++k;
        }
}

// One tick of the box: on every third, its tiles in new places.
void boxTick(BITMAP* back, BITMAP* background, int ticks)
{
    if (ticks % 3 != 1)
        return;
    constexpr int left = 20, top = 20, columns = 60, rows = 10, tile = 10;
    blit(background, back, left - 3, top - 3, left - 3, top - 3, columns * tile + 8, rows * tile + 8);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int x = left + c * tile + std::rand() % 5 - 2, y = top + r * tile + std::rand() % 5 - 2;
            rectfill(back, x - 1, y - 1, x + tile + 2, y + tile + 2, 82);
            rect(back, x - 1, y - 1, x + tile + 2, y + tile + 2, 159);
        }
    send(back, left - 3, top - 3, columns * tile + 8, rows * tile + 8);
}

} // namespace

int main(int argc, char** argv)
{
    const bool rain = argc > 1 && std::strcmp(argv[1], "rain") == 0;
    const bool box = argc > 1 && std::strcmp(argv[1], "box") == 0;
    if (!rain && !box)
        return 2;
    if (!bare_window::open(rain ? "Drawing floor: rain" : "Drawing floor: box"))
        return 2;
    // A background of bands, kept to erase from; the frame starts as it.
    BITMAP* background = create_bitmap(SCREEN_W, SCREEN_H);
    BITMAP* back = create_bitmap(SCREEN_W, SCREEN_H);
    if (!background || !back)
        return 2;
    for (int y = 0; y < background->h; ++y)
        for (int x = 0; x < background->w; ++x)
            background->line[y][x] = static_cast<unsigned char>(32 + (x / 7 + y / 5) % 32);
    blit(background, back, 0, 0, 0, 0, back->w, back->h);
    send(back, 0, 0, back->w, back->h);
    Drop drops[kDrops];
    for (int i = 0; i < kDrops; ++i)
        drops[i] = {std::rand() % SCREEN_W, std::rand() % SCREEN_H, i % 8 + 1};
    int ticks = 0;
    while (bare_window::nextTick()) {
        ++ticks;
        if (rain)
            rainTick(back, background, drops);
        else
            boxTick(back, background, ticks);
    }
    bare_window::close();
    destroy_bitmap(back);
    destroy_bitmap(background);
    return 0;
}
END_OF_MAIN()
