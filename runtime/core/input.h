#pragma once

#include <cstdint>

// The highest held count a key reaches; it stays there while the key is held.
constexpr int32_t INPUT_HELD_CAP = 10000;
// Key codes 0..126 (Allegro 4 key codes).
constexpr int INPUT_KEY_COUNT = 127;

// The keyboard as the game logic sees it: Allegro's key array copied once per
// tick, with the number of consecutive ticks each key has been down.
class Input {
public:
    static Input* instance();
    static Input* create();
    static void destroy();

    // Copies Allegro's key array; called once per tick before the state
    // handler. A key pressed since the last update is down on this tick even
    // when it has already been let go.
    void update();
    // What the keyboard driver reports for each key event (Allegro's
    // low-level callback: the scancode, bit 7 set on release).
    static void keyboardEvent(int scancode);
    // Releases every key, in Allegro's array as well. A key that is still
    // physically down stays released until it has really been let go (the X11
    // driver's auto-repeat would otherwise report it down again).
    void clear();
    // The key went down on this tick.
    bool wasPressed(int k) const;
    // The same in the Input in use; false while there is none.
    static bool pressedNow(int k);
    // The key has been down for at least n ticks.
    bool heldAtLeast(int k, int n) const;

    bool down[INPUT_KEY_COUNT];
    int32_t held[INPUT_KEY_COUNT];

private:
    Input();
    ~Input();
    static Input* instance_;
    // Keys released by clear() that have not yet been let go.
    bool released_[INPUT_KEY_COUNT];
    // True when the keyboard driver reports key events (the game); without it
    // (tests) a released key ends as soon as Allegro's array shows it up.
    bool trackingEvents_;
};
