/*
 * Puts Allegro's mouse globals behind a replaceable device and keeps one Mouse object that copies
 * them on each poll. create makes the instance on its first call and returns the same pointer
 * afterwards. destroy deletes it, and the destructor removes the device first if it is still
 * installed. poll saves the previous position and wheel before reading new ones, and counts how
 * many polls each button has been held.
 */
#include "runtime/game/mouse.h"

#include <allegro.h>

namespace {

class AllegroMouseDevice : public MouseDevice {
public:
    void install() override
    {
        install_mouse();
        enable_hardware_cursor();
        select_mouse_cursor(MOUSE_CURSOR_ARROW);
    }
    void remove() override { remove_mouse(); }
    int position() override { return mouse_pos; }
    int buttons() override { return mouse_b; }
    int wheel() override { return mouse_z; }
};

AllegroMouseDevice allegroDevice;
MouseDevice* device = &allegroDevice;

} // namespace

Mouse* Mouse::instance_ = nullptr;

Mouse* Mouse::instance() { return instance_; }

Mouse* Mouse::create()
{
    if (!instance_)
        instance_ = new Mouse();
    return instance_;
}

void Mouse::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

// A null pointer puts back the Allegro device.
void Mouse::setDevice(MouseDevice* d) { device = d ? d : &allegroDevice; }

Mouse::Mouse() : installed(false) { clear(); }

Mouse::~Mouse()
{
    if (installed)
        remove();
}

void Mouse::install()
{
    device->install();
    clear();
    installed = true;
}

void Mouse::remove()
{
    device->remove();
    clear();
    installed = false;
}

void Mouse::poll()
{
    if (!installed)
        return;
    // The old position is saved before it is overwritten, so x - prevX is the movement since the
    // last poll.
    prevX = x;
    prevY = y;
    // One read of the packed position, so that x and y come from one moment.
    int pos = device->position();
    // Example: pos 0x00640032 gives x = 100 and y = 50.
    x = (pos >> 16) & 0xFFFF;
    y = pos & 0xFFFF;
    int b = device->buttons();
    left = (b & 1) != 0;
    right = (b & 2) != 0;
    // The count is 0 while released, 1 on the first poll pressed, then 2, 3 and so on.
    leftHeld = left ? leftHeld + 1 : 0;
    prevWheel = wheel;
    wheel = device->wheel();
    rightHeld = right ? rightHeld + 1 : 0;
}

void Mouse::clear()
{
    x = y = 0;
    prevX = prevY = 0;
    left = right = false;
    wheel = prevWheel = 0;
    leftHeld = rightHeld = 0;
}
