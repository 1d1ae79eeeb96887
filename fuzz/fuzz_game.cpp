#include "fuzz/fuzz_support.h"

// The game's side of the start-up (kept apart, so a target of Propdesk's
// links nothing of the runtime).

#include <cstdlib>
#include <filesystem>
#include <map>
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
// Each copied file's size and time of last writing, as setUp left it.
struct Copied {
    std::uintmax_t size;
    fs::file_time_type written;
};
std::map<fs::path, Copied> copied;
const char* const kFolders[] = {"cfg", "data"};

void copyFromTree(const fs::path& to)
{
    const fs::path from = fs::path(FUZZ_TREE_DIR) / to.parent_path().filename() / to.filename();
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    copied[to] = {fs::file_size(to), fs::last_write_time(to)};
}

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
    for (const char* folder : kFolders) {
        fs::create_directories(dir / folder);
        for (const auto& e : fs::directory_iterator(fs::path(FUZZ_TREE_DIR) / folder))
            if (e.is_regular_file() && e.path().filename() != "patches.dat")
                copyFromTree(dir / folder / e.path().filename());
    }
    fs::current_path(dir);
    // Damaged files are what the targets feed: their messages would only
    // bury a finding.
    filereport::keepQuiet(true);
    if (!platform::startHeadless())
        fail("Allegro did not start");
}

void restoreTree()
{
    std::map<fs::path, bool> seen;
    for (const char* folder : kFolders)
        for (const auto& e : fs::directory_iterator(fs::path(scratch) / folder)) {
            const auto it = copied.find(e.path());
            if (it == copied.end()) {
                std::error_code ec;
                fs::remove_all(e.path(), ec);
                continue;
            }
            seen[e.path()] = true;
            if (!e.is_regular_file() || e.file_size() != it->second.size ||
                e.last_write_time() != it->second.written)
                copyFromTree(e.path());
        }
    for (const auto& [path, file] : copied)
        if (!seen.count(path))
            copyFromTree(path);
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
