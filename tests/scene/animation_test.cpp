/*
 * Tests Animation by reading a text with sequences, the four frame textures in kTextures and a
 * sound tail, then driving update(state, direction) followed by setPosition and writing down which
 * frame texture the draw slot holds after each call. The fixture builds a headless Scene and
 * attaches a memory datafile whose bitmaps F0..F3 the textures name, so it must exist before any
 * load. Traces are strings of '0'..'3' and '-', compared whole, so one extra or missing tick fails
 * a case.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "runtime/scene/animation.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/sound/sound_trigger.h"
#include "runtime/sound/sprite_sound_set.h"
#include "support/scene_datafile.h"

namespace {

// The tests rely on these numbers being the ones the reader gives the state and direction names
// written in seq() text, e.g. "MOVING" is state 2.
constexpr int IDLE = 1, MOVING = 2, FALLING = 5;
constexpr int UP = 1, LEFT = 2, DOWN = 3;

// Four frame textures F0..F3, each one piece naming a datafile bitmap.
const char* const kTextures = "TEXTURES 4\n"
                              ">>>> 0 0 5 N 1 [ F0 0 0 N ]\n"
                              ">>>> 0 0 5 N 1 [ F1 0 0 N ]\n"
                              ">>>> 0 0 5 N 1 [ F2 0 0 N ]\n"
                              ">>>> 0 0 5 N 1 [ F3 0 0 N ]\n";

class AnimationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        // Each bitmap is 20 by 18 with colour 10 + i, so a pixel's colour tells which frame was
        // drawn, e.g. F1 draws colour 11.
        for (int i = 0; i < 4; ++i)
            data.bitmap("F" + std::to_string(i), 20, 18, 10 + i);
        // Attached before any load, since texture pieces resolve their bitmap names through
        // scene->datafile().
        scene->attachDatafile(data.data(), "frames");
    }
    void TearDown() override
    {
        delete anim;
        Scene::destroy();
    }

    // Reads an animation from `sequences` (the part before the textures).
    Animation* load(const std::string& sequences, const std::string& tail = "SOUNDS 0\n")
    {
        // Replacing the previous animation lets a case loop call load repeatedly; TearDown deletes
        // the last one.
        delete anim;
        anim = new Animation();
        std::istringstream in(sequences + kTextures + tail);
        anim->load(in, scene->datafile());
        return anim;
    }

    // The frame texture in the draw slot: '0'..'3', or '-' for none.
    char shown() const
    {
        // A missing slot and an empty slot both read as '-'; a texture not among frameTextures
        // gives '?', which no expected trace contains.
        Texture* t = anim->drawSlot ? anim->drawSlot->texture.get() : nullptr;
        if (!t)
            return '-';
        auto it = std::find(anim->frameTextures.begin(), anim->frameTextures.end(), t);
        return it == anim->frameTextures.end() ? '?' : char('0' + (it - anim->frameTextures.begin()));
    }

    // n syncs in one state and direction, the frame shown after each.
    std::string run(int state, int direction, int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i) {
            // update chooses the frame and setPosition then places it at layer 5, the order every
            // trace depends on.
            anim->update(state, direction);
            anim->setPosition(100, 50, 5);
            out += shown();
        }
        return out;
    }

    // Counting exactly one catches both a missing slot and a slot registered twice.
    bool listed() const { return std::count(scene->drawList().begin(), scene->drawList().end(), anim->drawSlot) == 1; }

    Scene* scene = nullptr;
    MemoryDatafile data;
    Animation* anim = nullptr;
};

// "SEQ state dir | start loopTo n | frames as (texture, delay) pairs".
std::string seq(const std::string& state, const std::string& dir, int start, int loopTo,
                std::initializer_list<std::pair<int, int>> frames)
{
    std::ostringstream s;
    // For example seq("IDLE", "ALL", 0, 0, {{0, 3}, {1, 3}}) gives "SEQ IDLE ALL FRAMES 0 0 2"
    // followed by "FRAME 0 3 END" and "FRAME 1 3 END" lines.
    s << "SEQ " << state << " " << dir << " FRAMES " << start << " " << loopTo << " " << frames.size() << "\n";
    for (auto [t, d] : frames)
        s << "  FRAME " << t << " " << d << " END\n";
    return s.str();
}

std::string anims(int count, const std::string& body) { return "ANIM " + std::to_string(count) + "\n" + body; }

TEST_F(AnimationTest, FrameTimingTraces)
{
    struct Case {
        const char* what;
        int start, loopTo;
        std::initializer_list<std::pair<int, int>> frames;
        const char* trace;
    };
    // A positive delay d shows its frame for d updates, so {{0, 3}, {1, 3}} gives three '0' then
    // three '1'; after the last frame play resumes at loopTo.
    const Case cases[] = {
        {"delays 3,3 looping to 0 alternate every 3", 0, 0, {{0, 3}, {1, 3}}, "000111000111"},
        {"loopTo -1 stops and shows nothing", 0, -1, {{0, 2}, {1, 2}}, "0011--------"},
        {"delay -1 holds", 0, 0, {{2, -1}, {1, 1}}, "222222222222"},
        {"delay 0 and -5 last one update each", 0, 0, {{0, 0}, {1, -5}, {2, 1}}, "012012012012"},
        {"loopTo equal to start repeats from start", 1, 1, {{0, 1}, {1, 1}, {2, 1}}, "121212121212"},
        {"loop into the middle", 0, 1, {{0, 2}, {1, 1}, {2, 1}}, "001212121212"},
        {"texture index outside the frames shows nothing", 0, 0, {{0, 1}, {7, 1}}, "0-0-0-0-0-0-"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads into a fresh Animation, so no timing carries over between cases.
        load(anims(1, seq("IDLE", "ALL", c.start, c.loopTo, c.frames)));
        EXPECT_EQ(run(IDLE, DOWN, 12), c.trace);
    }
}

TEST_F(AnimationTest, SequenceChoiceByStateAndDirection)
{
    const std::string all = seq("MOVING", "ALL", 0, 0, {{0, -1}});
    const std::string up = seq("MOVING", "UP", 0, 0, {{1, -1}});
    const std::string left = seq("MOVING", "LEFT", 0, 0, {{2, -1}});

    struct Case {
        const char* what;
        std::string file;
        int direction;
        char expected;
    };
    // Sequences are tried in file order and ALL matches every direction, so an ALL listed before
    // UP takes UP too.
    const Case cases[] = {
        {"ALL listed first hides UP", anims(2, all + up), UP, '0'},
        {"UP listed after ALL still loses", anims(2, all + up), DOWN, '0'},
        {"UP listed first wins for up", anims(2, up + all), UP, '1'},
        {"ALL serves the other directions", anims(2, up + all), DOWN, '0'},
        {"no ALL: other directions show nothing", anims(2, up + left), DOWN, '-'},
        {"LEFT chosen for left", anims(2, up + left), LEFT, '2'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.file);
        EXPECT_EQ(run(MOVING, c.direction, 1)[0], c.expected);
    }

    // A state's name is matched exactly; an unknown name serves state -1 only.
    load(anims(1, seq("moving", "ALL", 0, 0, {{3, -1}})));
    // Names match case-sensitively: "moving" is unknown, serves state -1 only, and MOVING finds no
    // sequence.
    EXPECT_EQ(run(MOVING, DOWN, 1), "-");
    EXPECT_EQ(run(-1, DOWN, 1), "3");
}

TEST_F(AnimationTest, StateOrDirectionChangeRestartsAtStartFrame)
{
    // MOVING starts at frame 1 with delay 2 and loops to 0, giving 1,1,2,2.
    load(anims(2, seq("MOVING", "ALL", 1, 0, {{0, 2}, {1, 2}, {2, 2}}) + seq("IDLE", "ALL", 0, 0, {{3, -1}})));
    EXPECT_EQ(run(MOVING, DOWN, 4), "1122");
    // The same sequence still restarts at its start frame when only the direction changes.
    EXPECT_EQ(run(MOVING, LEFT, 3), "112"); // direction change, same sequence: back to start
    EXPECT_EQ(run(IDLE, LEFT, 1), "3");
    EXPECT_EQ(run(MOVING, LEFT, 1), "1");

    // A state without a sequence shows nothing; one with a sequence starts at once.
    EXPECT_EQ(run(FALLING, LEFT, 3), "---");
    EXPECT_EQ(run(IDLE, LEFT, 1), "3");
}

TEST_F(AnimationTest, InvisibleAnimationHoldsItsFrameAndShowsItAgain)
{
    load(anims(2, seq("MOVING", "ALL", 0, 0, {{0, 2}, {1, 2}, {2, 2}}) + seq("IDLE", "ALL", 0, 0, {{3, -1}})));
    // Frame 0 lasts two updates, so the third shows frame 1 with one update of its delay used.
    EXPECT_EQ(run(MOVING, DOWN, 3), "001");
    anim->visible = false;
    EXPECT_EQ(run(MOVING, DOWN, 5), "-----");
    EXPECT_EQ(run(IDLE, DOWN, 2), "--"); // state changes are not even noticed
    anim->visible = true;
    // Frame 1 shows for its one remaining update, then frame 2 twice, then the loop back to 0:
    // "1220".
    EXPECT_EQ(run(MOVING, DOWN, 4), "1220"); // goes on where it stopped

    // A held frame comes back too when the animation shows again.
    EXPECT_EQ(run(IDLE, DOWN, 2), "33");
    anim->visible = false;
    EXPECT_EQ(run(IDLE, DOWN, 2), "--");
    anim->visible = true;
    EXPECT_EQ(run(IDLE, DOWN, 2), "33");
}

TEST_F(AnimationTest, PositionAndDrawListSlot)
{
    load(anims(1, seq("IDLE", "ALL", 0, 0, {{1, -1}})));
    EXPECT_TRUE(listed());
    // The slot is in the draw list from load on but holds no texture until the first update.
    EXPECT_EQ(anim->drawSlot->texture, nullptr); // empty until the first update

    anim->update(IDLE, DOWN);
    anim->setPosition(140, 87, 3);
    Texture* t = anim->drawSlot->texture;
    ASSERT_EQ(t, anim->frameAt(1));
    EXPECT_EQ(t->x, 140);
    EXPECT_EQ(t->y, 87);
    EXPECT_EQ(t->layer, 3);

    // Drawn by the Scene at its position: the frame's bitmap colour lands there.
    scene->clearBackBuffer();
    scene->draw(ALL_LAYERS);
    // F1 at (140, 87) covers (145, 90), since 5 < 20 and 3 < 18, so the back buffer holds F1's
    // colour 11 there.
    EXPECT_EQ(getpixel(scene->backBuffer(), 145, 90), 11);

    anim->detach();
    EXPECT_FALSE(listed());
    EXPECT_EQ(anim->drawSlot->texture, nullptr);

    // Indexes outside the four frame textures give null.
    EXPECT_EQ(anim->frameAt(-1), nullptr);
    EXPECT_EQ(anim->frameAt(4), nullptr);
}

TEST_F(AnimationTest, DeletingAnAnimationTakesItsSlotOutOfTheDrawList)
{
    load(anims(1, seq("IDLE", "ALL", 0, 0, {{1, -1}})));
    size_t before = scene->drawList().size();
    // Deleting must itself remove the slot; anim is cleared so TearDown does not delete it again.
    delete anim;
    anim = nullptr;
    EXPECT_EQ(scene->drawList().size(), before - 1);
    // Drawing after the removal must not touch the deleted animation's slot.
    scene->draw(ALL_LAYERS); // nothing dangling to draw
}

TEST_F(AnimationTest, UnplayableSequencesShowNothing)
{
    const std::string cases[] = {
        seq("IDLE", "ALL", 0, 0, {}),               // no frames
        seq("IDLE", "ALL", 2, 0, {{0, 1}, {1, 1}}), // start outside
        seq("IDLE", "ALL", -1, 0, {{0, 1}}),        // negative start
        seq("IDLE", "ALL", 0, 5, {{0, 1}, {1, 1}}), // loopTo outside
        seq("IDLE", "ALL", 0, -2, {{0, 1}}),        // loopTo below -1
    };
    for (const std::string& c : cases) {
        SCOPED_TRACE(c);
        load(anims(1, c));
        EXPECT_EQ(run(IDLE, DOWN, 3), "---");
    }
}

TEST_F(AnimationTest, SequenceCountZeroStillReadsTexturesAndSoundSet)
{
    // The sound set is read from the same stream after the animation, so Animation::load must stop
    // right after the textures even with no sequences.
    std::istringstream in(std::string("ANIM 0\n") + kTextures + "SOUNDS 1 SOUND MOVING PLAYS F0 50 LOOP 0 0\n");
    anim = new Animation();
    anim->load(in, scene->datafile());
    EXPECT_EQ(anim->sequences.size(), 0u);
    EXPECT_EQ(anim->frameTextures.size(), 4u);
    SpriteSoundSet sounds;
    sounds.load(in);
    ASSERT_EQ(sounds.triggersByState.count(MOVING), 1u);
    EXPECT_EQ(sounds.triggersByState[MOVING]->volumePercent, 50);
    EXPECT_TRUE(sounds.triggersByState[MOVING]->loop);
}

TEST_F(AnimationTest, DamagedFilesNeverCrashOrHang)
{
    const std::string good = anims(1, seq("IDLE", "ALL", 0, 0, {{0, 2}, {1, 2}})) + kTextures + "SOUNDS 0\n";
    // These only have to load, update and detach without crashing or hanging: huge counts, words
    // where numbers belong, negative counts, CR LF endings and a long run of letters.
    std::vector<std::string> inputs = {
        "",
        "ANIM",
        "ANIM x",
        "ANIM 2000000000",
        "ANIM 1 SEQ IDLE ALL FRAMES 0 0 2000000000 FRAME 0 1 END",
        "ANIM 1 SEQ IDLE ALL FRAMES 0 0 2 FRAME zero 1 END",
        "ANIM -4 TEX 2000000000 >>>> 0 0 5 N 2000000000 [ F0",
        "ANIM 0 TEX 3 >>>> 0 0",
        std::string("ANIM 1 SEQ IDLE ALL FRAMES 0 0 1 FRAME 0 1 END\r\n") +
            "TEX 1\r\n>>>> 0 0 5 N 1\r\n[ F0 0 0 N ]\r\n",
        std::string(100000, 'A'),
    };
    // Every cut of a good file.
    for (size_t n = 0; n < good.size(); n += 7)
        inputs.push_back(good.substr(0, n));
    for (const std::string& text : inputs) {
        SCOPED_TRACE(text.substr(0, 60));
        std::istringstream in(text);
        Animation a;
        a.load(in, scene->datafile());
        for (int i = 0; i < 5; ++i) {
            a.update(IDLE, DOWN);
            a.setPosition(0, 0, 5);
        }
        SpriteSoundSet s;
        s.load(in);
        s.setState(IDLE);
        s.setState(MOVING);
        a.detach();
    }
    // CR LF reads like LF.
    std::istringstream crlf(inputs[8]);
    anim = new Animation();
    anim->load(crlf, scene->datafile());
    EXPECT_EQ(run(IDLE, DOWN, 2), "00");
}

TEST_F(AnimationTest, ShippedTestAnimationReads)
{
    // The shipped file is read from the source tree, whose root SOURCE_DIR names.
    std::ifstream in(std::string(SOURCE_DIR) + "/assets/data/test.ani");
    ASSERT_TRUE(in.is_open());
    anim = new Animation();
    anim->load(in, scene->datafile());
    SpriteSoundSet sounds;
    sounds.load(in);
    EXPECT_EQ(anim->sequences.size(), 6u);
    EXPECT_EQ(anim->frameTextures.size(), 4u);
    EXPECT_EQ(sounds.triggersByState.size(), 4u);
    EXPECT_EQ(sounds.triggersByState.at(static_cast<int>(SpriteState::TELEPORT))->volumePercent, 100);

    // After the loaded traces above, MOVING LEFT shows frame 0 three times, frame 1 three times,
    // then loops.
    EXPECT_EQ(run(MOVING, LEFT, 7), "0001110");
    EXPECT_EQ(run(MOVING, UP, 3), "000"); // its MOVING UP stands after MOVING ALL: never chosen
    // FALLING shows frames 1, 2 and 3 for ten updates each and then nothing.
    EXPECT_EQ(run(FALLING, UP, 31), std::string(10, '1') + std::string(10, '2') + std::string(10, '3') + "-");
    // The TELEPORT sequence starts on frame 3 for five updates, then frame 0 for five, then frame
    // 3 again.
    EXPECT_EQ(run(static_cast<int>(SpriteState::TELEPORT), DOWN, 12), "333330000033");
}

} // namespace
