#pragma once

#include <allegro.h>

#include "editor/editor_mode.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"

// One editor tick of `mode` with the keys and the mouse as they now stand:
// the keyboard and the mouse are read, then the mode updates.
inline void tickMode(EditorMode& mode)
{
    Input::instance()->update();
    Mouse::instance()->poll();
    mode.update();
}

// A key down for one tick, then up again (the release tick runs too).
inline void pressKey(EditorMode& mode, int k)
{
    key[k] = 1;
    tickMode(mode);
    key[k] = 0;
    tickMode(mode);
}

// A mouse button (a FakeMouse's left or right) down for one tick, then up again.
inline void clickButton(EditorMode& mode, bool& button)
{
    button = true;
    tickMode(mode);
    button = false;
    tickMode(mode);
}
