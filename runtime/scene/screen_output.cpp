#include "runtime/scene/screen_output.h"

#include <algorithm>
#include <cstring>

ScreenOutput::~ScreenOutput() = default;

AllegroScreenOutput::~AllegroScreenOutput()
{
    if (shown_)
        destroy_bitmap(shown_);
}

void AllegroScreenOutput::show(BITMAP* backBuffer, int w, int h)
{
    if (!screen || !backBuffer)
        return;
    w = std::min({w, backBuffer->w, SCREEN_W});
    h = std::min({h, backBuffer->h, SCREEN_H});
    if (w <= 0 || h <= 0)
        return;
    int top = 0, bottom = h - 1, left = 0, right = w - 1;
    if (shown_ && shown_->w == w && shown_->h == h) {
        top = 0;
        while (top < h && std::memcmp(backBuffer->line[top], shown_->line[top], w) == 0)
            ++top;
        if (top == h)
            return; // the screen already shows this frame
        bottom = h - 1;
        while (std::memcmp(backBuffer->line[bottom], shown_->line[bottom], w) == 0)
            --bottom;
        left = w;
        right = -1;
        for (int y = top; y <= bottom; ++y) {
            const unsigned char* a = backBuffer->line[y];
            const unsigned char* b = shown_->line[y];
            int l = 0;
            while (l < left && a[l] == b[l])
                ++l;
            left = std::min(left, l);
            int r = w - 1;
            while (r > right && a[r] == b[r])
                --r;
            right = std::max(right, r);
        }
    } else {
        if (shown_)
            destroy_bitmap(shown_);
        shown_ = create_bitmap_ex(8, w, h);
    }
    const int bw = right - left + 1;
    const int bh = bottom - top + 1;
    acquire_screen();
    blit(backBuffer, screen, left, top, left, top, bw, bh);
    release_screen();
    if (shown_)
        blit(backBuffer, shown_, left, top, left, top, bw, bh);
}

void AllegroScreenOutput::setPalette(const RGB* pal)
{
    if (pal)
        set_palette(pal);
}

void AllegroScreenOutput::fadeIn(const RGB* pal, int speed)
{
    if (pal)
        fade_in(pal, speed);
}

void AllegroScreenOutput::fadeOut(int speed) { fade_out(speed); }

void RecordingScreenOutput::show(BITMAP*, int, int)
{
    calls.push_back("show");
    ++shows;
}

void RecordingScreenOutput::setPalette(const RGB* pal)
{
    calls.push_back("setPalette");
    if (pal)
        std::memcpy(screenPalette, pal, sizeof(PALETTE));
}

void RecordingScreenOutput::fadeIn(const RGB* pal, int speed)
{
    calls.push_back("fadeIn " + std::to_string(speed));
    if (pal)
        std::memcpy(screenPalette, pal, sizeof(PALETTE));
}

void RecordingScreenOutput::fadeOut(int speed)
{
    calls.push_back("fadeOut " + std::to_string(speed));
    std::memset(screenPalette, 0, sizeof(PALETTE));
}
