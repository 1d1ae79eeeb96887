#include "runtime/scene/screen_output.h"

#include <cstring>

ScreenOutput::~ScreenOutput() = default;

void AllegroScreenOutput::show(BITMAP* backBuffer, int w, int h)
{
    if (!screen || !backBuffer)
        return;
    acquire_screen();
    blit(backBuffer, screen, 0, 0, 0, 0, w, h);
    release_screen();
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
