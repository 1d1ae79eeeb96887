// Area, texture, animation and animated-texture files far larger than any
// real one (over 64 MiB; sparse, so they take no disk) are refused with their
// name on standard error, before anything of them is read.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "runtime/core/text_io.h"
#include "runtime/game/game.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"
#include "support/game_world.h"
#include "support/test_env.h"

namespace {

// The process's peak of resident memory (VmHWM) starts again from what it
// holds now; false where the system does not let it.
bool restartMemoryPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return static_cast<bool>(out);
}

// The peak of resident memory since the last restart, in kB.
long memoryPeakKb()
{
    std::ifstream in("/proc/self/status");
    std::string word;
    while (in >> word)
        if (word == "VmHWM:") {
            long kb = 0;
            in >> kb;
            return kb;
        }
    return -1;
}

// What reading any of these files whole would take at least (64 MiB); far
// more than anything the refused reads may allocate.
constexpr long kHugeKb = 16 * 1024;

class FileSizeBoundTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(startHeadlessGame(game)); }
    void TearDown() override { game.shutdown(); }

    // data/<name>: the text, then a hole up to one byte past the bound.
    void makeHuge(const std::string& name, const std::string& text)
    {
        dir.write("data/" + name, text);
        ASSERT_EQ(truncate(("data/" + name).c_str(), static_cast<off_t>(textio::MAX_READ_FILE_BYTES + 1)), 0);
    }

    ScratchDir dir;
    Game game;
};

TEST_F(FileSizeBoundTest, EveryKindOfFileOverTheBoundIsRefusedByName)
{
    makeHuge("huge.lvl", "DATAFILE= game.dat PAL= GAME_PAL\nNEXT_FILE= 102.lvl\n");
    makeHuge("huge.ani", "ANIMATION\n");
    makeHuge("huge.txt", ">>>>  0 0 1 N 1\n    [ AREA_FLOOR_TEMPLE 0 0 N ]  ");
    makeHuge("huge.txa", "####  0 0 2 -1 0  [ 0 0 ] TRIGGER= NONE  0\n");

    struct Read {
        const char* file;
        std::function<bool()> readsNothing;
    };
    const Read reads[] = {
        {"data/huge.lvl",
         [this] {
             game.nextArea = "huge.lvl";
             return !game.loadArea() && game.currentArea != "huge.lvl";
         }},
        {"data/huge.ani",
         [] {
             std::istringstream in("SPRITECOUNT= 1\n    SLIDEBLOCK --> huge.ani 3 3 ACTIVE \n");
             SpriteManager::instance()->load(in);
             const auto& sprites = SpriteManager::instance()->sprites;
             return sprites.size() == 1 && !sprites[0]->animation && sprites[0]->startCol == 3;
         }},
        {"data/huge.txt",
         [] {
             Texture t;
             return !loadTextureFile("huge.txt", t, nullptr) && t.pieces.empty();
         }},
        {"data/huge.txa",
         [] {
             std::istringstream in("@@@@  10 20 3 0 huge.txa \n");
             AnimatedTexture a;
             a.load(in, nullptr);
             return a.frames.empty() && a.fileName == "huge.txa" && a.x == 10;
         }},
    };
    for (const Read& r : reads) {
        testing::internal::CaptureStderr();
        const bool peakKnown = restartMemoryPeak();
        const long before = memoryPeakKb();
        EXPECT_TRUE(r.readsNothing()) << r.file;
        const long peak = memoryPeakKb();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(r.file), std::string::npos) << "standard error names it: " << said;
        EXPECT_NE(said.find("refused"), std::string::npos) << said;
        if (peakKnown && before > 0) {
            EXPECT_LT(peak - before, kHugeKb) << r.file << ": nothing of its size is read or allocated";
        }
    }
}

} // namespace
