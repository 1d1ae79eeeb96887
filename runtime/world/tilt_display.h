#pragma once

#include <cstdint>

// Where the tilt tiles show the moves left on the tile the hero stands on. The
// tilt counter, a panel above the world, sets itself here when it is created,
// so the tiles tell it without knowing it; with none set they tell no one.
class TiltDisplay {
public:
    static TiltDisplay* instance() { return instance_; }
    static void setInstance(TiltDisplay* display) { instance_ = display; }

    virtual ~TiltDisplay() = default;
    // A tilt tile came into use with `movesLeft` moves.
    virtual void tiltStarted(int32_t movesLeft) = 0;
    // The moves left changed; at 0 the display goes as on tiltEnded.
    virtual void tiltMovesLeft(int32_t movesLeft) = 0;
    // The moves are used up.
    virtual void tiltEnded() = 0;

private:
    static inline TiltDisplay* instance_ = nullptr;
};
