#include "runtime/scene/rain.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/game_random.h"
#include "runtime/scene/masked_copy.h"
#include "runtime/scene/scene.h"

namespace {
constexpr int kAreaWidth = SCREEN_WIDTH;
constexpr int kAreaHeight = SCREEN_HEIGHT;
constexpr int kColourDark = 16;  // blue grey
constexpr int kColourLight = 15; // light blue

int colourOf(int entry)
{
    Scene* s = Scene::instance();
    return s ? s->colour(entry) : 0;
}

// Every streak has the same shape, so the pixels that fastline sets for one
// streak, taken from fastline itself once, serve every streak that lies wholly
// inside the target's clip (a clipped line is left to fastline).
constexpr int kHalfWidth = Rain::STREAK_HALF_WIDTH;
constexpr int kHalfHeight = Rain::STREAK_HALF_HEIGHT;

struct StreakShape {
    StreakShape()
    {
        BITMAP* probe = create_bitmap_ex(8, 2 * kHalfWidth + 1, 2 * kHalfHeight + 1);
        if (!probe)
            return;
        clear_to_color(probe, 0);
        fastline(probe, 2 * kHalfWidth, 0, 0, 2 * kHalfHeight, 1);
        for (int y = 0; y < probe->h; ++y)
            for (int x = 0; x < probe->w; ++x)
                if (probe->line[y][x])
                    offsets.push_back({x - kHalfWidth, y - kHalfHeight});
        destroy_bitmap(probe);
        ready = !offsets.empty();
    }
    struct Offset {
        int x, y;
    };
    std::vector<Offset> offsets;
    bool ready = false;
};

const StreakShape& streakShape()
{
    static const StreakShape shape;
    return shape;
}

bool inside(const BITMAP* target, int x, int y)
{
    return target->clip && x - kHalfWidth >= target->cl && x + kHalfWidth < target->cr &&
           y - kHalfHeight >= target->ct && y + kHalfHeight < target->cb;
}
} // namespace

Rain::~Rain() { delete[] drops; }

void Rain::init(int n)
{
    delete[] drops;
    drops = nullptr;
    count = n > 0 ? n : 0;
    if (count == 0)
        return;
    drops = new RainDrop[count];
    for (int i = 0; i < count; ++i) {
        drops[i].x = gameRandom() % kAreaWidth;
        drops[i].y = gameRandom() % kAreaHeight;
        drops[i].life = (i % 8) + 1;
    }
}

void Rain::update()
{
    for (int i = 0; i < count; ++i) {
        RainDrop& d = drops[i];
        --d.life;
        if (d.life < 1) {
            d.x = gameRandom() % kAreaWidth;
            d.y = gameRandom() % kAreaHeight;
            d.life = 8;
        }
    }
}

void Rain::draw(BITMAP* target) const
{
    if (!target)
        return;
    const int dark = colourOf(kColourDark);
    const int light = colourOf(kColourLight);
    const int darkCount = count / 4;
    Scene* scene = Scene::instance();
    const bool shortcut = (!scene || scene->frameCaches()) && isMemory8(target) && streakShape().ready;
    // On lines one pitch apart, each streak's pixels lie at fixed distances
    // from its centre.
    const int32_t* along = shortcut ? streakAlongLines(target) : nullptr;
    const size_t pixels = streakShape().offsets.size();
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        const uint8_t c = static_cast<uint8_t>(i < darkCount ? dark : light);
        if (shortcut && inside(target, d.x, d.y)) {
            if (along) {
                uint8_t* centre = target->line[d.y] + d.x;
                for (size_t k = 0; k < pixels; ++k)
                    centre[along[k]] = c;
            } else {
                for (const StreakShape::Offset& o : streakShape().offsets)
                    target->line[d.y + o.y][d.x + o.x] = c;
            }
            continue;
        }
        // Cut by the clip: fastline's own arithmetic decides the pixels.
        fastline(target, d.x + kHalfWidth, d.y - kHalfHeight, d.x - kHalfWidth, d.y + kHalfHeight,
                 i < darkCount ? dark : light);
    }
}

const int32_t* Rain::streakAlongLines(const BITMAP* target) const
{
    const ptrdiff_t pitch = linePitch(target);
    if (pitch == 0)
        return nullptr;
    if (pitch != alongPitch_ || along_.size() != streakShape().offsets.size()) {
        along_.clear();
        for (const StreakShape::Offset& o : streakShape().offsets)
            along_.push_back(static_cast<int32_t>(o.y * pitch + o.x));
        alongPitch_ = pitch;
    }
    return along_.data();
}
