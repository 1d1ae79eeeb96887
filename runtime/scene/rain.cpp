#include "runtime/scene/rain.h"

#include <cstdlib>
#include <vector>

#include "runtime/scene/scene.h"

namespace {
constexpr int kAreaWidth = 640;
constexpr int kAreaHeight = 480;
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
constexpr int kHalfWidth = 15;
constexpr int kHalfHeight = 35;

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
        drops[i].x = std::rand() % kAreaWidth;
        drops[i].y = std::rand() % kAreaHeight;
        drops[i].life = (i % 8) + 1;
    }
}

void Rain::update()
{
    for (int i = 0; i < count; ++i) {
        RainDrop& d = drops[i];
        --d.life;
        if (d.life < 1) {
            d.x = std::rand() % kAreaWidth;
            d.y = std::rand() % kAreaHeight;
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
    const bool shortcut = (!scene || scene->frameCaches()) && is_memory_bitmap(target) &&
                          bitmap_color_depth(target) == 8 && streakShape().ready;
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        const int c = i < darkCount ? dark : light;
        if (shortcut && inside(target, d.x, d.y)) {
            for (const StreakShape::Offset& o : streakShape().offsets)
                target->line[d.y + o.y][d.x + o.x] = static_cast<unsigned char>(c);
            continue;
        }
        fastline(target, d.x + kHalfWidth, d.y - kHalfHeight, d.x - kHalfWidth, d.y + kHalfHeight, c);
    }
}
