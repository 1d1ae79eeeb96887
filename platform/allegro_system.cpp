/*
 * Starts Allegro once with no system driver and an 8-bit colour depth, and records that in a flag
 * that isHeadless reports.
 */
#include "platform/allegro_system.h"

#include <allegro.h>
#include <cerrno>
#include <cstdlib>

namespace platform {
namespace {
bool headless = false;
}

bool startHeadless()
{
    if (headless)
        return true;
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return false;
    set_color_depth(8);
    headless = true;
    return true;
}

bool isHeadless() { return headless; }

} // namespace platform
