#pragma once

// A sprite's animation: frame sequences chosen by the sprite's state and
// direction, over a list of frame textures. The animation publishes the
// texture of its current frame in its own draw slot in the Scene's draw list.
//
// Animation files (".ani" under "data/") are made by hand: the animation part
// (sequences, then frame textures as texture lines) is followed by the
// sprite's sound set (SpriteSoundSet::load reads that).

#include <allegro.h>

#include <iosfwd>
#include <vector>

#include "runtime/core/types.h"
#include "runtime/core/sprite_state.h"

class Texture;
struct DrawSlot;

struct AnimFrame {
    int textureIndex = -1; // index into the animation's frame textures
    int delay = 0;         // ticks; -1 holds; 0 or other negatives: one tick
};

struct AnimSequence {
    int state = -1;     // the SpriteState it serves (-1 for an unknown name)
    int direction = -1; // 1 up, 2 left, 3 down, 4 right, -1 every direction
    std::vector<AnimFrame> frames;
    int frameCount = 0; // as the file gives it
    int start = 0;      // frame shown when the sequence is entered
    int loopTo = -1;    // frame after the last; -1 stops and shows nothing

    // frameCount >= 1 equal to the frames read, start and loopTo in range.
    bool playable() const;
};

class Animation {
public:
    Animation();
    // Takes the draw slot out of the Scene's draw list if it is still there,
    // then deletes the frame textures, the sequences and the slot.
    virtual ~Animation();
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // Reads the animation part of an animation file, the frame textures
    // resolved against `datafile`; then creates the draw slot, empty, and adds
    // it to the Scene's draw list. The stream is left behind the last texture.
    void load(std::istream& in, DATAFILE* datafile);
    // Steps the frames for the sprite's state and direction and publishes the
    // current frame's texture in the draw slot.
    void update(int state, int direction);
    void update(SpriteState state, Direction direction)
    {
        update(static_cast<int>(state), static_cast<int>(direction));
    }
    // Invisible or without a sequence: the slot is emptied; otherwise the
    // shown texture is placed at (x, y) on `layer`.
    void setPosition(int x, int y, int layer);
    // Takes the draw slot out of the Scene's draw list and empties it.
    void detach();

    // The first sequence for the state whose direction is -1 or `direction`.
    AnimSequence* findSequence(int state, int direction) const;
    // The i-th frame texture, or null.
    Texture* frameAt(int i) const;
    // Appends an owned frame texture / sequence.
    void addFrame(Texture* texture);
    void addSequence(AnimSequence* sequence);
    void deleteFrames();
    void deleteSequences();

    int state = -1;
    int direction = -1;
    AnimSequence* currentSequence = nullptr;
    DrawSlot* drawSlot = nullptr; // owned; created by load
    int frameIndex = -1;
    int textureIndex = -1;
    int frameDelay = 0;
    int tickCounter = 0;
    bool visible = true;
    std::vector<AnimSequence*> sequences; // owned, in file order
    std::vector<Texture*> frameTextures;  // owned, in file order

private:
    void publish();
    void showInSlot(Texture* texture);
};
