#include "runtime/scene/rain.h"

#include <cstdlib>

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
    for (int i = 0; i < count; ++i) {
        const RainDrop& d = drops[i];
        fastline(target, d.x + 15, d.y - 35, d.x - 15, d.y + 35, i < darkCount ? dark : light);
    }
}
