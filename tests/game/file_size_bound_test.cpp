// Area, texture, animation and animated-texture files far larger than any
// real one (over 64 MiB; sparse, so they take no disk) are refused with their
// name on standard error, before anything of them is read.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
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

// The largest single allocation since it was last set to 0.
std::atomic<std::size_t> largestAllocation{0};

void* operator new(std::size_t n)
{
    std::size_t seen = largestAllocation.load();
    while (n > seen && !largestAllocation.compare_exchange_weak(seen, n)) {
    }
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
// The pair of the operator new above: what it gave came from malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr std::size_t kSmall = 1 << 20;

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
        largestAllocation = 0;
        testing::internal::CaptureStderr();
        EXPECT_TRUE(r.readsNothing()) << r.file;
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(r.file), std::string::npos) << "standard error names it: " << said;
        EXPECT_NE(said.find("refused"), std::string::npos) << said;
        EXPECT_LT(largestAllocation.load(), kSmall) << r.file << ": nothing of its size is allocated";
    }
}

} // namespace
