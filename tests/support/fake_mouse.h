#pragma once

#include "runtime/game/mouse.h"

// A mouse for tests: the position, buttons and wheel it reports are set by
// the test; install and remove are counted.
class FakeMouse : public MouseDevice {
public:
    void install() override { ++installs; }
    void remove() override { ++removes; }
    int position() override { return (x << 16) | (y & 0xFFFF); }
    int buttons() override { return (left ? 1 : 0) | (right ? 2 : 0); }
    int wheel() override { return z; }

    int x = 0, y = 0, z = 0;
    bool left = false, right = false;
    int installs = 0, removes = 0;
};
