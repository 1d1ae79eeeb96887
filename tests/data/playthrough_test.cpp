// Plays every shipped area (assets/data/<digits>.lvl) from its recorded key
// list (assets/play/<area>.keys) and checks that the area gets finished.
//
// Key list format, one event per line, '#' starts a comment:
//     TICK KEY down|up
// TICK counts play ticks from 0, the first tick after the area's dialogue has
// been closed; KEY is one of LEFT RIGHT UP DOWN SPACE LSHIFT. After the last
// event the test keeps ticking (keys as the list left them) for a while; the
// area must be finished by then.

#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/config.h"
#include "runtime/game/game.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/scene.h"
#include "runtime/sound/sound_backend.h"
#include "runtime/sound/sound_manager.h"
#include "runtime/world/area_grid.h"
#include "runtime/core/flag_manager.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

namespace fs = std::filesystem;

namespace {

struct NoWait : LoopSteps {
    void waitForTick() override {}
};

struct KeyEvent {
    int tick;
    int key;
    bool down;
};

// Ticks the area may still take after the last recorded event.
constexpr int GRACE_TICKS = 1500;

std::vector<std::string> shippedAreas()
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(fs::path(SOURCE_DIR) / "assets/data")) {
        const std::string name = e.path().filename().string();
        if (e.path().extension() == ".lvl" && !name.empty() && name[0] >= '1' && name[0] <= '9')
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int keyByName(const std::string& name)
{
    static const std::map<std::string, int> keys = {
        {"LEFT", KEY_LEFT}, {"RIGHT", KEY_RIGHT}, {"UP", KEY_UP},
        {"DOWN", KEY_DOWN}, {"SPACE", KEY_SPACE}, {"LSHIFT", KEY_LSHIFT},
    };
    auto it = keys.find(name);
    return it == keys.end() ? -1 : it->second;
}

// Reads a key list; a malformed line is reported through `error`.
std::vector<KeyEvent> readKeys(const fs::path& file, std::string& error)
{
    std::vector<KeyEvent> events;
    std::ifstream in(file);
    if (!in) {
        error = "no key list " + file.string();
        return events;
    }
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string tick, keyName, move;
        if (!(words >> tick))
            continue;
        words >> keyName >> move;
        const int k = keyByName(keyName);
        if (k < 0 || (move != "down" && move != "up") || tick.find_first_not_of("0123456789") != std::string::npos) {
            error = file.filename().string() + ":" + std::to_string(lineNo) + ": bad line";
            return events;
        }
        events.push_back({std::stoi(tick), k, move == "down"});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.tick < b.tick; });
    return events;
}

class PlaythroughTest : public testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        clearKeys();
        pendingTicks.store(0);
        for (const auto& e : fs::directory_iterator(fs::path(treeDir()) / "data"))
            if (e.is_regular_file())
                fs::copy_file(e.path(), fs::path("data") / e.path().filename(), fs::copy_options::overwrite_existing);
        // The areas as they stand in the sources, in case the tree is older.
        for (const std::string& name : shippedAreas())
            fs::copy_file(fs::path(SOURCE_DIR) / "assets/data" / name, fs::path("data") / name,
                          fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(treeDir()) / "cfg/game.1", "cfg/game.1", fs::copy_options::overwrite_existing);
        ASSERT_TRUE(startHeadlessGame(game));
        game.saveName = "output.txt";
        SoundBackend::use(&sound);
        FlagManager::instance()->selectSlot(1);
    }
    void TearDown() override
    {
        game.shutdown();
        SoundBackend::use(nullptr);
        clearKeys();
        pendingTicks.store(0);
    }
    static void clearKeys() { letGoOfAllKeys(); }
    void tick()
    {
        pendingTicks.store(1);
        game.runCycle(steps);
    }

    ScratchDir dir;
    RecordingSoundBackend sound;
    Game game;
    NoWait steps;
};

TEST_P(PlaythroughTest, RecordedKeysFinishTheArea)
{
    const std::string area = GetParam();
    const int number = std::atoi(area.c_str());
    const int world = number / 100, index = number % 100;
    ASSERT_TRUE(world >= 1 && world <= 6 && index >= 1 && index <= 11) << area;

    std::string error;
    const fs::path keysFile = fs::path(SOURCE_DIR) / "assets/play" / (fs::path(area).stem().string() + ".keys");
    const std::vector<KeyEvent> events = readKeys(keysFile, error);
    ASSERT_TRUE(error.empty()) << error;
    ASSERT_FALSE(events.empty()) << keysFile;

    game.nextArea = area;
    game.setState(GameState::LOAD_AREA);
    tick();
    ASSERT_EQ(game.state, GameState::PLAY) << game.errorMessage;
    EXPECT_FALSE(FlagManager::instance()->flags[0]) << "the door of a fresh area starts shut";
    DialoguePanel::instance()->close();

    const int lastTick = events.back().tick + GRACE_TICKS;
    size_t next = 0;
    int t = 0;
    for (; t <= lastTick && game.state == GameState::PLAY; ++t) {
        for (; next < events.size() && events[next].tick == t; ++next)
            key[events[next].key] = events[next].down ? 1 : 0;
        tick();
    }
    const Hero* hero = Hero::instance();
    ASSERT_TRUE(game.state == GameState::LOAD_AREA || game.state == GameState::WORLD_MAP)
        << area << " not finished after " << t << " ticks; hero at (" << hero->col << ", " << hero->row << ") in state "
        << static_cast<int>(hero->state) << ", flag 0 " << FlagManager::instance()->flags[0];
    EXPECT_TRUE(FlagManager::instance()->completed[world - 1][index - 1]);
    EXPECT_TRUE(dir.exists("cfg/game_1.sav")) << "the progress went to the save slot";
    if (game.state == GameState::LOAD_AREA) {
        // The area names a successor that is shipped too, so the road goes on.
        EXPECT_TRUE(dir.exists("data/" + game.nextArea)) << area << " -> " << game.nextArea;
    }
}

INSTANTIATE_TEST_SUITE_P(ShippedAreas, PlaythroughTest, testing::ValuesIn(shippedAreas()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return "area_" + fs::path(info.param).stem().string();
                         });

} // namespace
