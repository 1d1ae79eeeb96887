#include "runtime/core/flags_overlay.h"

#include "runtime/core/area_flags.h"

namespace flagsoverlay {

void draw(BITMAP* bmp, const AreaFlags& flags)
{
    if (!bmp)
        return;
    // Allegro's own font, whatever font the Scene holds for the screens.
    for (int r = 0; r < 3; ++r)
        for (int d = 0; d < 10; ++d)
            if (flags.flag(10 * r + d)) {
                const char digit[2] = {static_cast<char>('0' + d), '\0'};
                textout_ex(bmp, ::font, digit, 10 * d, 1 + 10 * r, 255, -1);
            }
}

} // namespace flagsoverlay
