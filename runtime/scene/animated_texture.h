#pragma once

#include <allegro.h>

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"

#include "runtime/core/geometry.h"
#include "runtime/core/types.h"

class Texture;
struct DrawSlot;

// One frame: a texture (owned, not level-owned) shown for `delay` ticks; a
// negative delay d means 1 to -d ticks, drawn anew each time the frame is
// entered by stepping.
struct TextureFrame {
    Texture* texture = nullptr;
    int32_t delay = 0;
    // The frame texture's layer as read: once shown, the texture takes the
    // animated texture's layer, and the record is written with this one.
    int32_t layer = 0;
};

// Moving scenery: a cycle of frame textures, optionally drifting, optionally
// started or stopped by a flag. Publishes its current frame in its own draw
// slot in the Scene's draw list.
class AnimatedTexture {
public:
    AnimatedTexture();
    virtual ~AnimatedTexture();
    AnimatedTexture(const AnimatedTexture&) = delete;
    AnimatedTexture& operator=(const AnimatedTexture&) = delete;

    // Reads one record ("####" inline or "@@@@" file reference), makes sure the
    // draw slot exists and is listed in the Scene, and restarts.
    void load(std::istream& in, DATAFILE* datafile);
    // Writes one record. Refuses (writes nothing, returns false) when a word
    // could not be read back; false also when the stream fails.
    bool save(std::ostream& out, int32_t indent) const;
    // Chooses the start frame (weighted at random for startFrame -1) and resets the timers.
    void restart();
    // One tick of trigger and frames.
    void update();
    // Places the current frame texture at the drifted position and layer.
    void applyPosition();
    // Appends a frame that owns the texture.
    void addFrame(Texture* texture, int32_t delay);
    // Deletes every frame and its texture.
    void clear();
    // Takes the draw slot out of the Scene's draw list and empties it.
    void detach();
    // {x, y, w, h}, w and h of the frame with the largest bounds area.
    PixelRect bounds() const;

    int32_t id;
    // Where and in which layer its frames are drawn: read by everyone,
    // changed through the setters, which advance lastChange.
    ReadOnly<int32_t, AnimatedTexture> x;
    ReadOnly<int32_t, AnimatedTexture> y;
    ReadOnly<int32_t, AnimatedTexture> layer;
    void setPosition(int32_t px, int32_t py);
    void setX(int32_t v) { setPosition(v, y); }
    void setY(int32_t v) { setPosition(x, v); }
    void setLayer(int32_t v);
    // Advanced whenever any animated texture is moved or put in another layer.
    static uint64_t lastChange() { return changes_.value(); }
    int32_t startFrame;
    int32_t velocityX;
    int32_t velocityY;
    TextureFrame* currentFrame;
    DrawSlot* drawSlot;
    int32_t frameIndex;
    int32_t remaining;
    int32_t elapsed;
    int32_t loopTo;
    bool playing;
    std::string fileName;
    std::vector<TextureFrame*> frames;
    int32_t triggerFlag;
    bool triggerValue;
    TriggerMode triggerMode;
    bool startPlaying;
    bool finished;

private:
    inline static Revision changes_;
    void loadRecord(std::istream& in, DATAFILE* datafile, int depth);
    void showFrame(TextureFrame* frame);
};

// Orders two frame bounds by area: a.width * a.height > b.width * b.height.
bool frameAreaGreater(const PixelRect& a, const PixelRect& b);
