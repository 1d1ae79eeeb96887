#pragma once

#include <cstdint>

// Where the mouse state comes from. The game uses Allegro's mouse driver;
// tests put a device of their own in its place.
class MouseDevice {
public:
    virtual ~MouseDevice() = default;
    virtual void install() = 0;
    virtual void remove() = 0;
    // Position packed as Allegro's mouse_pos: x in the high 16 bits, y in the low.
    virtual int position() = 0;
    // Button bits as Allegro's mouse_b: bit 0 left, bit 1 right.
    virtual int buttons() = 0;
    // Wheel position as Allegro's mouse_z.
    virtual int wheel() = 0;
};

// The mouse as the editor sees it, copied once per tick while installed.
class Mouse {
public:
    static Mouse* instance();
    static Mouse* create();
    static void destroy();

    // Replaces the device the mouse is read from (null: Allegro's own). The
    // caller keeps ownership and must set it back before deleting it.
    static void setDevice(MouseDevice* device);

    void install();
    void remove();
    // Copies the device's state; does nothing while not installed.
    void poll();
    // Every field but `installed` becomes 0.
    void clear();

    bool installed;
    int32_t x, y;
    int32_t prevX, prevY;
    bool left, right;
    int32_t wheel;
    int32_t prevWheel;
    int32_t leftHeld, rightHeld;

private:
    Mouse();
    ~Mouse();
    static Mouse* instance_;
};
