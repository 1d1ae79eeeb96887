#include "runtime/scene/frame_check.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "runtime/scene/scene.h"

namespace framecheck {

std::string describe(const Difference& d)
{
    char line[256];
    std::snprintf(line, sizeof line,
                  "frame check: state %s, frame %llu: the cached %s differs from the plain drawing at (%d, %d): "
                  "cached colour %d, plain colour %d",
                  d.state.empty() ? "(none)" : d.state.c_str(), static_cast<unsigned long long>(d.frame),
                  d.what.c_str(), d.x, d.y, d.cached, d.plain);
    return line;
}

#if FRAME_CHECK

namespace {

std::string state_;
uint64_t frames_ = 0;
std::function<void(const Difference&)> handler_;
// Scratch bitmaps of the back buffer's size, kept from frame to frame.
BITMAP* before_ = nullptr;
BITMAP* cached_ = nullptr;
// While the plain drawing of a frame is done (kept drawings then only paint).
bool plainPass_ = false;

BITMAP* scratchLike(BITMAP*& b, const BITMAP* like)
{
    if (b && (b->w != like->w || b->h != like->h)) {
        destroy_bitmap(b);
        b = nullptr;
    }
    if (!b)
        b = create_bitmap_ex(8, like->w, like->h);
    return b;
}

void copyWhole(const BITMAP* from, BITMAP* to) { blit(const_cast<BITMAP*>(from), to, 0, 0, 0, 0, from->w, from->h); }

// Where an owed clear would leave 0, a pattern no drawing makes by chance.
void scribble(BITMAP* b)
{
    for (int y = 0; y < b->h; ++y)
        for (int x = 0; x < b->w; ++x)
            b->line[y][x] = static_cast<uint8_t>(1 + (x * 7 + y * 13) % 255);
}

void report(const Difference& d)
{
    if (handler_) {
        handler_(d);
        return;
    }
    std::fprintf(stderr, "%s\n", describe(d).c_str());
    std::fflush(stderr);
    std::abort();
}

// The first pixel where a and b differ within the part they share, row by
// row; false when none.
bool firstDifference(const BITMAP* a, const BITMAP* b, int& x, int& y)
{
    const int w = std::min(a->w, b->w), h = std::min(a->h, b->h);
    for (y = 0; y < h; ++y) {
        const uint8_t* ra = a->line[y];
        const uint8_t* rb = b->line[y];
        if (std::equal(ra, ra + w, rb))
            continue;
        for (x = 0; x < w; ++x)
            if (ra[x] != rb[x])
                return true;
    }
    return false;
}

} // namespace

void setState(const std::string& state) { state_ = state; }

void setHandler(std::function<void(const Difference&)> handler) { handler_ = std::move(handler); }

uint64_t framesChecked() { return frames_; }

bool redrawing() { return plainPass_; }

void checkedFrame(const std::function<void()>& compose)
{
    Scene* scene = Scene::instance();
    if (!scene || !scene->frameCaches() || plainPass_) {
        compose();
        return;
    }
    bool owed = false;
    BITMAP* back = scene->backBufferAsItIs(owed);
    if (!back || !scratchLike(before_, back) || !scratchLike(cached_, back)) {
        compose();
        return;
    }
    ++frames_;
    // A back buffer kept from the last frame is what the cached drawing
    // starts from; otherwise what the owed clear would leave is scribbled.
    const bool kept = scene->backBufferKept();
    if (owed && !kept)
        scribble(back);
    copyWhole(back, before_);
    // The frame that stays, drawn as always.
    compose();
    scene->backBuffer();
    copyWhole(back, cached_);
    // The plain drawing from the same start.
    copyWhole(before_, back);
    scene->setFrameCaches(false);
    plainPass_ = true;
    if (owed)
        scene->clearBackBuffer();
    compose();
    scene->backBuffer();
    plainPass_ = false;
    scene->setFrameCaches(true);
    int x = 0, y = 0;
    const bool differs = firstDifference(cached_, back, x, y);
    const int plain = differs ? back->line[y][x] : 0;
    copyWhole(cached_, back);
    if (differs)
        report({state_, "frame", frames_, x, y, cached_->line[y][x], plain});
}

void compareKept(const char* what, const BITMAP* target, BITMAP* before, const std::function<void(BITMAP*)>& paint)
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    scene->setFrameCaches(false);
    const bool wasPlain = plainPass_;
    plainPass_ = true;
    paint(before);
    plainPass_ = wasPlain;
    scene->setFrameCaches(true);
    int x = 0, y = 0;
    if (firstDifference(target, before, x, y))
        report({state_, what, frames_, x, y, target->line[y][x], before->line[y][x]});
}

void compareShown(const BITMAP* shown, const BITMAP* backBuffer)
{
    if (!shown || !backBuffer)
        return;
    // Only the shown part of a larger back buffer counts.
    int x = 0, y = 0;
    if (firstDifference(shown, backBuffer, x, y))
        report({state_, "window", frames_, x, y, shown->line[y][x], backBuffer->line[y][x]});
}

#else

void setState(const std::string&) {}
void setHandler(std::function<void(const Difference&)>) {}
uint64_t framesChecked() { return 0; }
bool redrawing() { return false; }
void checkedFrame(const std::function<void()>& compose) { compose(); }
void compareKept(const char*, const BITMAP*, BITMAP*, const std::function<void(BITMAP*)>&) {}
void compareShown(const BITMAP*, const BITMAP*) {}

#endif

} // namespace framecheck
