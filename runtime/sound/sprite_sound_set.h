#pragma once

// A sprite's sounds: one plain SoundTrigger per sprite state, read from the
// tail of the sprite's animation file. A sound plays when the sprite changes
// into its state, never for the state the sprite has after a reset.

#include <iosfwd>
#include <map>

#include "runtime/core/sprite_state.h"

class SoundTrigger;

class SpriteSoundSet {
public:
    SpriteSoundSet();
    ~SpriteSoundSet();
    SpriteSoundSet(const SpriteSoundSet&) = delete;
    SpriteSoundSet& operator=(const SpriteSoundSet&) = delete;

    // The sprite's state on every animation sync: a change of state stops the
    // current sound and plays the new state's, if the set has one; then the
    // current trigger's tick.
    void setState(int state);
    void setState(SpriteState state) { setState(static_cast<int>(state)); }
    // Stops every sound; the next report only records the state.
    void stopAll();
    // Stops and deletes every trigger.
    void clear();
    // Reads the sound-set part of an animation file: a label, a count, then
    // per entry a label, a state name, a label and the sample fields.
    void load(std::istream& in);

    int currentState = -1;
    SoundTrigger* currentTrigger = nullptr;
    // Owned; one trigger per SpriteState number.
    std::map<int, SoundTrigger*> triggersByState;
};
