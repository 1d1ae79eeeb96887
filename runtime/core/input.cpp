#include "runtime/core/input.h"

#include <allegro.h>

#include <atomic>

namespace {

// Whether each key is physically down, as the keyboard driver's events tell
// (Allegro calls the low-level callback on its input thread). Allegro's key
// array cannot tell this once clear() has written it: the X11 driver's
// auto-repeat sets a cleared key again while it is still held.
std::atomic<bool> physicallyDown[INPUT_KEY_COUNT];
// Each key pressed since the last update: on a busy machine a short press
// can go down and up again between two ticks, which the key array alone
// would never show.
std::atomic<bool> pressedSinceUpdate[INPUT_KEY_COUNT];

void keyEvent(int scancode)
{
    int k = scancode & 0x7F;
    if (k >= INPUT_KEY_COUNT)
        return;
    const bool pressed = (scancode & 0x80) == 0;
    physicallyDown[k].store(pressed);
    if (pressed)
        pressedSinceUpdate[k].store(true);
}
END_OF_FUNCTION(keyEvent)

} // namespace

Input* Input::instance_ = nullptr;

Input* Input::instance() { return instance_; }

Input* Input::create()
{
    if (!instance_)
        instance_ = new Input();
    return instance_;
}

void Input::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

Input::Input() : trackingEvents_(keyboard_driver != nullptr)
{
    for (int k = 0; k < INPUT_KEY_COUNT; ++k) {
        down[k] = false;
        held[k] = 0;
        released_[k] = false;
        key[k] = 0;
        physicallyDown[k].store(false);
        pressedSinceUpdate[k].store(false);
    }
    if (trackingEvents_) {
        LOCK_FUNCTION(keyEvent);
        LOCK_VARIABLE(physicallyDown);
        LOCK_VARIABLE(pressedSinceUpdate);
        keyboard_lowlevel_callback = keyEvent;
    }
}

Input::~Input()
{
    if (trackingEvents_ && keyboard_lowlevel_callback == keyEvent)
        keyboard_lowlevel_callback = nullptr;
}

void Input::update()
{
    for (int k = 0; k < INPUT_KEY_COUNT; ++k) {
        // A press already let go again is down for this one tick. Only a
        // latched press is taken with an exchange: a locked operation on
        // every key of every tick costs more than the rest of the update.
        bool isDown =
            (pressedSinceUpdate[k].load(std::memory_order_relaxed) && pressedSinceUpdate[k].exchange(false)) ||
            key[k] != 0;
        if (released_[k]) {
            // Down since before clear(): not a new press until it is let go.
            bool stillDown = trackingEvents_ ? physicallyDown[k].load() : isDown;
            if (stillDown)
                isDown = false;
            else
                released_[k] = false;
        }
        down[k] = isDown;
        if (isDown) {
            if (held[k] < INPUT_HELD_CAP)
                ++held[k];
        } else {
            held[k] = 0;
        }
    }
}

void Input::keyboardEvent(int scancode) { keyEvent(scancode); }

void Input::clear()
{
    for (int k = 0; k < INPUT_KEY_COUNT; ++k) {
        pressedSinceUpdate[k].store(false);
        if (key[k] != 0 || held[k] != 0)
            released_[k] = true;
        key[k] = 0;
        held[k] = 0;
    }
}

static bool validKey(int k) { return k >= 0 && k < INPUT_KEY_COUNT; }

bool Input::wasPressed(int k) const { return validKey(k) && held[k] == 1; }

bool Input::pressedNow(int k) { return instance_ && instance_->wasPressed(k); }

bool Input::heldAtLeast(int k, int n) const { return validKey(k) && held[k] >= n; }
