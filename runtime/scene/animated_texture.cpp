/*
 * Plays moving scenery as a list of owned frames, each a texture with a delay in ticks, shown one
 * at a time through a DrawSlot that load adds to the Scene's draw list. load reads one record,
 * either inline or a "@@@@" reference followed into files under data/, and then restart picks the
 * first frame. Each tick, update checks the flag trigger, counts the delay down and steps to the
 * next frame, looping to loopTo or finishing. applyPosition then moves the shown texture by
 * velocity times elapsed ticks. save writes the record back in the same word format, and every
 * move or layer change advances one revision shared by all instances.
 */
#include "runtime/scene/animated_texture.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <ostream>

#include "runtime/core/file_report.h"
#include "runtime/core/game_random.h"
#include "runtime/core/text_io.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"

namespace {

// A referenced file may itself hold a reference; chains stop after this many.
constexpr int kMaxReferenceDepth = 8;

// A missing flag manager counts as the flag being off.
bool flagValue(int n)
{
    FlagManager* fm = FlagManager::instance();
    return fm && fm->flag(n);
}

// Ticks a frame shows when it is entered by stepping.
int32_t stepDelay(int32_t delay)
{
    // A delay of -5 gives a span of 5 and a random 1 to 5 ticks; the span is widened to long long
    // so that INT32_MIN can be negated.
    if (delay >= 0)
        return delay;
    const long long span = -static_cast<long long>(delay);
    return static_cast<int32_t>(gameRandom() % span + 1);
}

void writeIndent(std::ostream& out, int32_t times)
{
    for (int32_t i = 0; i < times; ++i)
        out << "    ";
}

// Starts at 0, which is what comes back unless readInt stores a value.
int readNumber(std::istream& in)
{
    int v = 0;
    textio::readInt(in, v);
    return v;
}

} // namespace

bool frameAreaGreater(const PixelRect& a, const PixelRect& b)
{
    // 32-bit signed products, wrapping as the 32-bit arithmetic would.
    const int32_t areaA = static_cast<int32_t>(static_cast<uint32_t>(a.width) * static_cast<uint32_t>(a.height));
    const int32_t areaB = static_cast<int32_t>(static_cast<uint32_t>(b.width) * static_cast<uint32_t>(b.height));
    return areaA > areaB;
}

AnimatedTexture::AnimatedTexture()
    : id(0), x(0), y(0), layer(0), startFrame(0), velocityX(0), velocityY(0), currentFrame(nullptr), drawSlot(nullptr),
      frameIndex(0), remaining(0), elapsed(0), loopTo(0), playing(true), triggerFlag(-1), triggerValue(true),
      triggerMode(TriggerMode::WEAK), startPlaying(true), finished(false)
{
}

// clear empties the slot before the textures are deleted, and detach unlists the slot from the
// Scene before it is deleted.
AnimatedTexture::~AnimatedTexture()
{
    clear();
    detach();
    delete drawSlot;
    drawSlot = nullptr;
}

void AnimatedTexture::showFrame(TextureFrame* frame)
{
    currentFrame = frame;
    if (drawSlot)
        drawSlot->show(frame ? frame->texture : nullptr);
}

void AnimatedTexture::addFrame(Texture* texture, int32_t delay)
{
    TextureFrame* f = new TextureFrame();
    f->texture = texture;
    f->delay = delay;
    // Kept so that save can write the layer as read; applyPosition later overwrites the texture's
    // own layer.
    f->layer = texture ? texture->layer.get() : 0;
    frames.push_back(f);
}

void AnimatedTexture::clear()
{
    // The slot must not keep showing a texture that is about to go.
    showFrame(nullptr);
    for (TextureFrame* f : frames) {
        delete f->texture;
        delete f;
    }
    frames.clear();
}

// The slot stays owned and can be listed again; only the destructor deletes it.
void AnimatedTexture::detach()
{
    if (!drawSlot)
        return;
    if (Scene* s = Scene::instance())
        s->removeTexture(drawSlot);
    drawSlot->show(nullptr);
}

// A startFrame past the end falls back to frame 0, and no frames leaves nothing shown. These paths
// take the delay as it is, not through stepDelay, so a negative delay leaves the frame after one
// tick.
void AnimatedTexture::restart()
{
    const int32_t count = static_cast<int32_t>(frames.size());
    TextureFrame* chosen = nullptr;
    if (startFrame >= 0) {
        if (startFrame < count) {
            frameIndex = startFrame;
            chosen = frames[startFrame];
            remaining = chosen->delay;
        } else if (count > 0) {
            frameIndex = 0;
            chosen = frames[0];
            remaining = chosen->delay;
        } else {
            remaining = 0;
            frameIndex = 0;
        }
    } else {
        // Weighted start: with delays 3, 0, 5 the total is 8. A draw of 4 passes frame 0 (left 1),
        // skips frame 1 and lands on frame 2 with 1 tick remaining. A draw of 0 lands on frame 0
        // with 0 ticks remaining.
        long long total = 0;
        for (const TextureFrame* f : frames)
            if (f->delay > 0)
                total += f->delay;
        long long left = total > 0 ? gameRandom() % total : 0;
        frameIndex = 0;
        if (count > 0) {
            chosen = frames[0];
            for (int32_t k = 0; k < count; ++k) {
                const int32_t d = frames[k]->delay;
                if (d >= left) {
                    chosen = frames[k];
                    frameIndex = k;
                    break;
                }
                if (d > 0)
                    left -= d;
            }
        }
        remaining = static_cast<int32_t>(left);
    }
    showFrame(chosen);
    playing = startPlaying;
    finished = false;
    elapsed = 0;
}

void AnimatedTexture::update()
{
    // The trigger flips playing away from startPlaying, after a restart, when the flag reaches
    // triggerValue. This starts a stopped animation or stops a playing one. Only STRONG puts it
    // back, without a restart, when the flag leaves the value; WEAK stays flipped.
    if (playing == startPlaying) {
        if (triggerFlag != -1 && flagValue(triggerFlag) == triggerValue) {
            restart();
            playing = !startPlaying;
        }
    } else if (triggerFlag != -1 && triggerMode == TriggerMode::STRONG && flagValue(triggerFlag) != triggerValue) {
        finished = false;
        playing = startPlaying;
    }

    // A stopped or finished animation empties its slot on every tick.
    if (!playing || finished) {
        if (drawSlot)
            drawSlot->show(nullptr);
        return;
    }
    // Counted without overflow: a damaged delay may be the lowest 32-bit number.
    if (elapsed < INT32_MAX)
        ++elapsed;
    if (remaining > INT32_MIN)
        --remaining;
    if (remaining > 0)
        return;
    const int32_t count = static_cast<int32_t>(frames.size());
    ++frameIndex;
    // With loopTo -1 the frame index stays at count, so the branch below also shows nothing and
    // resets frameIndex and remaining to 0.
    if (frameIndex >= count) {
        if (loopTo == -1) {
            showFrame(nullptr);
            finished = true;
        } else {
            frameIndex = loopTo;
            // Resetting elapsed makes the drift start again from (x, y) on each loop.
            elapsed = 0;
        }
    }
    // A loopTo out of range shows nothing for this tick, and remaining 0 makes the next tick step
    // on from frame 0.
    if (frameIndex >= 0 && frameIndex < count) {
        showFrame(frames[frameIndex]);
        remaining = stepDelay(frames[frameIndex]->delay);
    } else {
        showFrame(nullptr);
        frameIndex = 0;
        remaining = 0;
    }
}

void AnimatedTexture::setPosition(int32_t px, int32_t py)
{
    if (px == x && py == y)
        return;
    x = px;
    y = py;
    // The revision advances only on a real change, so readers of lastChange see a new value only
    // when something moved.
    changes_.advance();
}

void AnimatedTexture::setLayer(int32_t v)
{
    if (v == layer)
        return;
    layer = v;
    changes_.advance();
}

void AnimatedTexture::applyPosition()
{
    if (!playing || finished || !currentFrame || !currentFrame->texture)
        return;
    Texture* t = currentFrame->texture;
    // The product is taken in long long and then cut to 32 bits. For example, x 100, velocityX 3
    // and elapsed 5 give x 115.
    t->setX(static_cast<int32_t>(x + static_cast<long long>(velocityX) * elapsed));
    t->setY(static_cast<int32_t>(y + static_cast<long long>(velocityY) * elapsed));
    t->setLayer(layer);
}

PixelRect AnimatedTexture::bounds() const
{
    PixelRect best;
    bool any = false;
    // The first frame with the largest area wins ties. The position is the undrifted (x, y), and
    // with no textures the size is 0 by 0.
    for (const TextureFrame* f : frames) {
        if (!f->texture)
            continue;
        PixelRect b = f->texture->bounds();
        if (!any || frameAreaGreater(b, best)) {
            best = b;
            any = true;
        }
    }
    PixelRect r;
    r.x = x;
    r.y = y;
    r.width = any ? best.width : 0;
    r.height = any ? best.height : 0;
    return r;
}

void AnimatedTexture::load(std::istream& in, DATAFILE* datafile)
{
    loadRecord(in, datafile, 0);
    // The slot is made once; a second load keeps the same slot and its place in the Scene.
    if (!drawSlot) {
        drawSlot = new DrawSlot();
        if (Scene* s = Scene::instance())
            s->addTexture(drawSlot);
    }
    restart();
}

void AnimatedTexture::loadRecord(std::istream& in, DATAFILE* datafile, int depth)
{
    std::string word;
    textio::readWord(in, word);
    // A reference reads x, y, layer and start frame plus a file name, and loads that file's
    // record, which may itself be a reference. Its own values are applied after that record, so
    // the outermost reference wins. This also happens when loading failed.
    if (word == "@@@@") {
        const int rx = readNumber(in);
        const int ry = readNumber(in);
        const int rlayer = readNumber(in);
        const int rstart = readNumber(in);
        std::string name;
        textio::readWord(in, name);
        std::ifstream file;
        std::string why;
        if (depth >= kMaxReferenceDepth)
            filereport::say("cannot load the animated texture", "data/" + name, "referred to too deeply");
        else if (textio::openBoundedForRead(file, "data", name, &why))
            loadRecord(file, datafile, depth + 1);
        else
            filereport::say("cannot load the animated texture", "data/" + name, why);
        // Remembered even when the file could not be loaded, so save writes the reference back.
        fileName = name;
        setPosition(rx, ry);
        setLayer(rlayer);
        startFrame = rstart;
        return;
    }
    // An inline record clears the name so that save writes the frames themselves.
    fileName.clear();
    {
        const int32_t rx = readNumber(in);
        const int32_t ry = readNumber(in);
        setPosition(rx, ry);
    }
    setLayer(readNumber(in));
    startFrame = readNumber(in);
    loopTo = readNumber(in);
    textio::readWord(in, word); // "["
    velocityX = readNumber(in);
    velocityY = readNumber(in);
    textio::readWord(in, word); // "]"
    textio::readWord(in, word); // "TRIGGER="
    textio::readWord(in, word);
    if (word == "NONE") {
        triggerFlag = -1;
        triggerValue = true;
        triggerMode = TriggerMode::WEAK;
    } else {
        textio::readFlagNumber(in, triggerFlag);
        textio::readWord(in, word);
        // Any word other than "F" counts as true, and only "STRONG" selects the strong mode.
        triggerValue = word != "F";
        textio::readWord(in, word);
        triggerMode = word == "STRONG" ? TriggerMode::STRONG : TriggerMode::WEAK;
        textio::readWord(in, word);
        startPlaying = word != "F";
        textio::readWord(in, word); // "]"
    }
    const int count = readNumber(in);
    // Reading stops at the first stream failure; a texture that failed to load is deleted, not
    // added.
    for (int i = 0; i < count && in; ++i) {
        const int delay = readNumber(in);
        Texture* t = new Texture();
        t->load(in, datafile);
        if (!in) {
            delete t;
            break;
        }
        addFrame(t, delay);
    }
}

bool AnimatedTexture::save(std::ostream& out, int32_t indent) const
{
    // The reference form writes only the five reference fields and none of the frames.
    if (!fileName.empty()) {
        if (!textio::isWritableWord(fileName))
            return false;
        out << "@@@@  " << x << " " << y << " " << layer << " " << startFrame << " " << fileName << " \n";
        return !out.fail();
    }
    // Checked before anything is written, so a refusal leaves the stream untouched.
    for (const TextureFrame* f : frames)
        if (!f->texture || !f->texture->canSave())
            return false;
    out << "####  " << x << " " << y << " " << layer << " " << startFrame << " " << loopTo << "  [ " << velocityX << " "
        << velocityY << " ] TRIGGER= ";
    // "NONE" reads back with start-playing on; without a trigger but with
    // start-playing off the block is written out so that it reads back off.
    if (triggerFlag == -1 && startPlaying)
        out << "NONE  ";
    else
        out << "[ " << triggerFlag << (triggerValue ? " T " : " F ")
            << (triggerMode == TriggerMode::STRONG ? "STRONG " : "WEAK ") << (startPlaying ? "T ]  " : "F ]  ");
    out << frames.size() << "\n";
    for (const TextureFrame* f : frames) {
        writeIndent(out, indent + 1);
        out << f->delay << " ";
        // Written with its own layer, not the one it was last shown on.
        const int32_t shownLayer = f->texture->layer;
        f->texture->setLayer(f->layer);
        f->texture->save(out, indent + 1);
        f->texture->setLayer(shownLayer);
        out << "\n";
    }
    return !out.fail();
}
