#include "fuzz/fuzz_support.h"

// The game's side of the start-up (kept apart, so a target of Propdesk's
// links nothing of the runtime).

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/allegro_system.h"
#include "runtime/core/file_report.h"
#include "runtime/game/game.h"
#include "runtime/scene/scene.h"

namespace fs = std::filesystem;

namespace fuzz {

namespace {
bool ready = false;
Game* theGame = nullptr;
std::string scratch;

void removeScratch()
{
    std::error_code ec;
    fs::remove_all(scratch, ec);
}
} // namespace

void setUp()
{
    if (ready)
        return;
    ready = true;
    // Memory-backed when there is such a folder: the savers sync every file.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string tmpl = (base / "pellfuzzXXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        fail("mkdtemp");
    const fs::path dir = tmpl;
    scratch = tmpl;
    std::atexit(removeScratch);
    for (const char* folder : {"cfg", "data"}) {
        fs::create_directories(dir / folder);
        for (const auto& e : fs::directory_iterator(fs::path(FUZZ_TREE_DIR) / folder))
            if (e.is_regular_file() && e.path().filename() != "patches.dat")
                fs::copy_file(e.path(), dir / folder / e.path().filename());
    }
    fs::current_path(dir);
    // Damaged files are what the targets feed: their messages would only
    // bury a finding.
    filereport::keepQuiet(true);
    if (!platform::startHeadless())
        fail("Allegro did not start");
}

Game& startGame()
{
    setUp();
    if (!theGame) {
        theGame = new Game();
        Scene::createHeadless();
        if (!theGame->init())
            fail("the game's objects did not start");
        Scene::instance()->loadDatafile("game.dat");
    }
    return *theGame;
}

} // namespace fuzz
