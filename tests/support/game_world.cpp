#include "game_world.h"

#include <cstdlib>

#include "runtime/game/game.h"
#include "runtime/scene/scene.h"

namespace fs = std::filesystem;

bool startHeadlessGame(Game& game)
{
    Scene::createHeadless();
    bool ok = game.init();
    std::srand(1);
    return ok;
}

void copyDataFiles(const fs::path& from, const std::function<bool(const fs::path&)>& keep)
{
    for (const auto& e : fs::directory_iterator(from))
        if (e.is_regular_file() && keep(e.path()))
            fs::copy_file(e.path(), fs::path("data") / e.path().filename(),
                          fs::copy_options::overwrite_existing);
}

bool isAnimationOrAreaDatafile(const fs::path& p)
{
    return p.extension() == ".ani" || p.filename() == "game.dat";
}
