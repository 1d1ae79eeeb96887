#include <gtest/gtest.h>

#include <allegro.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/core/game_random.h"
#include "runtime/scene/animated_texture.h"
#include "runtime/scene/draw_slot.h"
#include "runtime/scene/scene.h"
#include "runtime/scene/texture.h"
#include "runtime/core/flag_manager.h"
#include "support/test_env.h"

namespace {

class AnimatedTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        scene = Scene::createHeadless();
        flags = FlagManager::create();
        ASSERT_NE(flags, nullptr);
    }
    void TearDown() override
    {
        for (AnimatedTexture* a : owned)
            delete a;
        Scene::destroy();
        FlagManager::destroy();
    }

    // An inline record with the given head and frames of the given delays
    // (frames without pieces: which one is shown is told by its texture).
    static std::string record(const std::string& head, const std::vector<int>& delays)
    {
        std::string s = "####  " + head + " " + std::to_string(delays.size()) + "\n";
        for (int d : delays)
            s += "    " + std::to_string(d) + " >>>>  0 0 0 N 0\n        \n";
        return s;
    }
    AnimatedTexture* read(const std::string& text)
    {
        std::istringstream in(text);
        AnimatedTexture* a = new AnimatedTexture();
        a->load(in, nullptr);
        owned.push_back(a);
        return a;
    }
    // Index of the frame the slot shows, -1 for nothing.
    static int shown(const AnimatedTexture& a)
    {
        for (size_t i = 0; i < a.frames.size(); ++i)
            if (a.drawSlot && a.drawSlot->texture == a.frames[i]->texture)
                return static_cast<int>(i);
        return -1;
    }
    static std::vector<int> run(AnimatedTexture& a, int ticks)
    {
        std::vector<int> seq;
        for (int t = 0; t < ticks; ++t) {
            a.update();
            seq.push_back(shown(a));
        }
        return seq;
    }

    Scene* scene = nullptr;
    FlagManager* flags = nullptr;
    std::vector<AnimatedTexture*> owned;
};

// A seed after which the first gameRandom() % range gives value.
unsigned seedGiving(int range, int value)
{
    for (unsigned seed = 1;; ++seed) {
        seedGameRandom(seed);
        if (gameRandom() % range == value)
            return seed;
    }
}

TEST_F(AnimatedTextureTest, RandomStartIsWeightedByTheFrameDelays)
{
    // The random value runs over the sum of the positive delays; the first
    // frame whose delay reaches what is left of it is shown for the rest.
    struct Case {
        std::vector<int> delays;
        int value;
        int frame;
        int remaining;
    };
    const Case cases[] = {
        {{10, 30}, 0, 0, 0},
        {{10, 30}, 10, 0, 10},
        {{10, 30}, 11, 1, 1},
        {{10, 30}, 39, 1, 29},
        {{0, 10}, 0, 0, 0},
        {{0, 10}, 1, 1, 1},
        {{-5, 4}, 0, 1, 0},
        {{-5, 4}, 3, 1, 3},
        {{10, 0, 30}, 11, 2, 1},
        // No positive delay: the value is 0, and a frame with a negative delay
        // is never chosen, so frame 0 stays when no other frame is.
        {{-3, 0}, 0, 1, 0},
        {{-3, -2}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int total = 0;
        for (int d : c.delays)
            total += d > 0 ? d : 0;
        if (total > 0)
            seedGameRandom(seedGiving(total, c.value));
        AnimatedTexture* a = read(record("0 0 0 -1 0 [ 0 0 ] TRIGGER= NONE", c.delays));
        EXPECT_EQ(a->frameIndex, c.frame) << "value " << c.value << " of " << total;
        EXPECT_EQ(shown(*a), c.frame) << "value " << c.value << " of " << total;
        EXPECT_EQ(a->remaining, c.remaining) << "value " << c.value << " of " << total;
    }
}

TEST_F(AnimatedTextureTest, NegativeDelayShowsOneToItsLimitDrawnAnewEachTime)
{
    seedGameRandom(7);
    AnimatedTexture* a = read(record("0 0 0 0 0 [ 0 0 ] TRIGGER= NONE", {-5, 1}));
    EXPECT_EQ(shown(*a), 0);
    EXPECT_EQ(run(*a, 1), std::vector<int>{1}) << "as a fixed start it advances at once";
    std::vector<int> seq = run(*a, 400);
    std::set<int> runs;
    int length = 0;
    for (int f : seq) {
        if (f == 0) {
            ++length;
        } else if (length) {
            runs.insert(length);
            length = 0;
        }
    }
    ASSERT_FALSE(runs.empty());
    EXPECT_GE(*runs.begin(), 1);
    EXPECT_LE(*runs.rbegin(), 5);
    EXPECT_GT(runs.size(), 1u) << "the length is drawn anew";

    // The lowest 32-bit delay as a fixed start still advances at once.
    AnimatedTexture* lowest = read(record("0 0 0 0 0 [ 0 0 ] TRIGGER= NONE", {-2147483647 - 1, 1}));
    EXPECT_EQ(run(*lowest, 2), (std::vector<int>{1, 0}));
}

TEST_F(AnimatedTextureTest, LoopsAndFinishing)
{
    struct Case {
        const char* head;
        std::vector<int> delays;
        int ticks;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"0 0 0 0 2 [ 0 0 ] TRIGGER= NONE", {1, 1, 1, 1, 1}, 9, {1, 2, 3, 4, 2, 3, 4, 2, 3}},
        {"0 0 0 0 -1 [ 0 0 ] TRIGGER= NONE", {2, 3}, 7, {0, 1, 1, 1, -1, -1, -1}},
        {"0 0 0 0 0 [ 0 0 ] TRIGGER= NONE", {0, 1}, 4, {1, 0, 1, 0}},
        // A loop target outside the frames shows nothing for a tick, then goes on from frame 1.
        {"0 0 0 0 9 [ 0 0 ] TRIGGER= NONE", {1, 1, 1}, 5, {1, 2, -1, 1, 2}},
        // A start frame beyond the frames starts at frame 0.
        {"0 0 0 7 0 [ 0 0 ] TRIGGER= NONE", {2, 2}, 3, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        AnimatedTexture* a = read(record(c.head, c.delays));
        EXPECT_EQ(run(*a, c.ticks), c.expected) << c.head;
    }
    AnimatedTexture* done = read(record("0 0 0 0 -1 [ 0 0 ] TRIGGER= NONE", {1}));
    run(*done, 2);
    EXPECT_TRUE(done->finished);
    done->restart();
    EXPECT_FALSE(done->finished);
    EXPECT_EQ(shown(*done), 0);
}

TEST_F(AnimatedTextureTest, DriftJumpsBackToItsBaseWhenItLoops)
{
    AnimatedTexture* a = read(record("100 50 6 0 0 [ 2 -1 ] TRIGGER= NONE", {2, 1}));
    std::vector<int> xs, ys;
    for (int t = 0; t < 4; ++t) {
        a->update();
        a->applyPosition();
        xs.push_back(a->currentFrame->texture->x);
        ys.push_back(a->currentFrame->texture->y);
        EXPECT_EQ(a->currentFrame->texture->layer, 6);
    }
    EXPECT_EQ(xs, (std::vector<int>{102, 104, 100, 102}));
    EXPECT_EQ(ys, (std::vector<int>{49, 48, 50, 49}));
}

TEST_F(AnimatedTextureTest, StrongTriggerPlaysOnlyWhileTheFlagHoldsItsValue)
{
    AnimatedTexture* a = read(record("0 0 0 0 0 [ 0 0 ] TRIGGER= [ 5 T STRONG F ]", {1, 1, 1}));
    EXPECT_FALSE(a->playing);
    EXPECT_EQ(run(*a, 2), (std::vector<int>{-1, -1})) << "hidden until flag 5 is set";
    flags->setFlag(5, true);
    EXPECT_EQ(run(*a, 2), (std::vector<int>{1, 2})) << "plays from its start frame";
    flags->setFlag(5, false);
    EXPECT_EQ(run(*a, 2), (std::vector<int>{-1, -1}));
    EXPECT_EQ(a->frameIndex, 2) << "hidden without a restart";
    flags->setFlag(5, true);
    EXPECT_EQ(run(*a, 1), (std::vector<int>{1})) << "restarts when set again";

    // WEAK: once triggered it stays so until the area restarts.
    AnimatedTexture* weak = read(record("0 0 0 0 0 [ 0 0 ] TRIGGER= [ 6 T WEAK T ]", {1, 1}));
    flags->setFlag(6, true);
    EXPECT_EQ(run(*weak, 1), (std::vector<int>{-1})) << "playing from the start, gone when triggered";
    flags->setFlag(6, false);
    EXPECT_EQ(run(*weak, 1), (std::vector<int>{-1}));
    weak->restart();
    EXPECT_TRUE(weak->playing);
}

TEST_F(AnimatedTextureTest, TriggerWordsReadAndWriteBack)
{
    struct Case {
        const char* trigger;
        int flag;
        bool value;
        TriggerMode mode;
        bool start;
        const char* written;
    };
    const Case cases[] = {
        {"[ 3 F WEAK T ]", 3, false, TriggerMode::WEAK, true, "[ 3 F WEAK T ]  "},
        {"[ 3 f weak x ]", 3, true, TriggerMode::WEAK, true, "[ 3 T WEAK T ]  "},
        {"[ 12 X STRONG F ]", 12, true, TriggerMode::STRONG, false, "[ 12 T STRONG F ]  "},
        {"[ 150 T INVERSE F ]", 150, true, TriggerMode::WEAK, false, "[ 150 T WEAK F ]  "},
        {"NONE", -1, true, TriggerMode::WEAK, true, "NONE  "},
        {"[ -1 T WEAK F ]", -1, true, TriggerMode::WEAK, false, "[ -1 T WEAK F ]  "},
        {"[ -1 T WEAK T ]", -1, true, TriggerMode::WEAK, true, "NONE  "},
    };
    for (const Case& c : cases) {
        AnimatedTexture* a = read(record(std::string("1 2 3 0 0 [ 0 0 ] TRIGGER= ") + c.trigger, {4}));
        EXPECT_EQ(a->triggerFlag, c.flag) << c.trigger;
        EXPECT_EQ(a->triggerValue, c.value) << c.trigger;
        EXPECT_EQ(a->triggerMode, c.mode) << c.trigger;
        EXPECT_EQ(a->startPlaying, c.start) << c.trigger;
        std::ostringstream out;
        ASSERT_TRUE(a->save(out, 0));
        EXPECT_EQ(out.str(), std::string("####  1 2 3 0 0  [ 0 0 ] TRIGGER= ") + c.written +
                                 "1\n    4 >>>>  0 0 0 N 0\n        \n")
            << c.trigger;
    }

    // "NONE" leaves the start word as the reader found it.
    AnimatedTexture hidden;
    hidden.startPlaying = false;
    std::istringstream in(record("0 0 0 0 0 [ 0 0 ] TRIGGER= NONE", {4}));
    hidden.load(in, nullptr);
    EXPECT_FALSE(hidden.startPlaying);
    EXPECT_FALSE(hidden.playing);
    EXPECT_EQ(hidden.triggerFlag, -1);
}

// Saving what was read never changes how the animated texture plays: one
// without a trigger that starts hidden stays hidden when read back.
TEST_F(AnimatedTextureTest, SavingWhatWasReadKeepsHowItPlays)
{
    const char* triggers[] = {
        "[ -1 T WEAK F ]", "[ -1 F STRONG F ]", "[ -1 T STRONG T ]", "NONE", "[ 5 T STRONG F ]", "[ 7 F WEAK T ]",
    };
    for (const char* trigger : triggers) {
        SCOPED_TRACE(trigger);
        AnimatedTexture* a = read(record(std::string("1 2 3 0 0 [ 0 0 ] TRIGGER= ") + trigger, {4, 6}));
        std::ostringstream out;
        ASSERT_TRUE(a->save(out, 0));
        AnimatedTexture* b = read(out.str());
        EXPECT_EQ(b->startPlaying, a->startPlaying);
        EXPECT_EQ(b->triggerFlag, a->triggerFlag);
        for (int tick = 0; tick < 12; ++tick) {
            if (tick == 5)
                flags->flags[5] = flags->flags[7] = true;
            a->update();
            b->update();
            EXPECT_EQ(b->playing, a->playing) << tick;
            EXPECT_EQ(shown(*b), shown(*a)) << tick;
        }
        flags->flags[5] = flags->flags[7] = false;
        std::ostringstream again;
        ASSERT_TRUE(b->save(again, 0));
        EXPECT_EQ(again.str(), out.str());
    }
}

// A shown frame takes the record's layer; writing the record after play wrote
// that layer for every frame that had been shown (found by fuzzing, with the
// shipped clouds.txa).
TEST_F(AnimatedTextureTest, WritingAfterPlayKeepsEachFrameItsOwnLayer)
{
    AnimatedTexture* a = read("####  0 0 8 -1 0  [ 0 0 ] TRIGGER= NONE  2\n"
                              "    4 >>>>  0 0 0 N 0\n        \n"
                              "    4 >>>>  0 0 3 N 0\n        \n");
    std::ostringstream before;
    ASSERT_TRUE(a->save(before, 0));
    for (int t = 0; t < 20; ++t) {
        a->update();
        a->applyPosition();
        if (a->currentFrame) {
            EXPECT_EQ(a->currentFrame->texture->layer, 8);
        }
    }
    std::ostringstream after;
    ASSERT_TRUE(a->save(after, 0));
    EXPECT_EQ(after.str(), before.str());
}

TEST_F(AnimatedTextureTest, ReferencedRecordTakesItsPlaceFromTheLineAndTheRestFromTheFile)
{
    ScratchDir dir;
    dir.write("data/cloud.txa", record("1 2 3 0 1 [ 4 5 ] TRIGGER= [ 8 F STRONG F ]", {3, 6}));
    dir.write("data/self.txa", "@@@@ 0 0 0 0 self.txa");
    AnimatedTexture* a = read("@@@@  100 200 7 1 cloud.txa \n");
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(a->y, 200);
    EXPECT_EQ(a->layer, 7);
    EXPECT_EQ(a->startFrame, 1);
    EXPECT_EQ(a->loopTo, 1);
    EXPECT_EQ(a->velocityX, 4);
    EXPECT_EQ(a->triggerFlag, 8);
    EXPECT_EQ(a->frames.size(), 2u);
    EXPECT_EQ(a->fileName, "cloud.txa");
    std::ostringstream out;
    ASSERT_TRUE(a->save(out, 2));
    EXPECT_EQ(out.str(), "@@@@  100 200 7 1 cloud.txa \n");

    for (const char* missing :
         {"@@@@ 1 2 3 0 nothere.txa", "@@@@ 1 2 3 0 self.txa", "@@@@ 1 2 3 0 ../cloud.txa", "@@@@ 1 2"}) {
        AnimatedTexture* b = read(missing);
        EXPECT_TRUE(b->frames.empty()) << missing;
        EXPECT_EQ(shown(*b), -1);
        run(*b, 3);
    }
}

TEST_F(AnimatedTextureTest, SlotJoinsTheDrawListOnLoadAndLeavesWithTheObject)
{
    AnimatedTexture* a = new AnimatedTexture();
    std::istringstream in(record("0 0 0 0 0 [ 0 0 ] TRIGGER= NONE", {5}));
    a->load(in, nullptr);
    ASSERT_EQ(scene->drawList().size(), 1u);
    EXPECT_EQ(scene->drawList()[0], a->drawSlot);
    EXPECT_EQ(a->drawSlot->texture, a->frames[0]->texture);

    a->clear();
    EXPECT_EQ(a->drawSlot->texture, nullptr) << "no slot keeps a deleted frame";
    scene->draw(ALL_LAYERS);

    scene->addAnimatedTexture(a);
    EXPECT_EQ(scene->findAnimatedTexture(0), a);
    scene->deleteAnimatedTexture(a);
    EXPECT_TRUE(scene->drawList().empty());
    EXPECT_TRUE(scene->animatedTextures().empty());
}

TEST_F(AnimatedTextureTest, BoundsUseTheLargestFrameFirstOnATie)
{
    AnimatedTexture a;
    a.setX(10);
    a.setY(20);
    EXPECT_EQ(a.bounds().width, 0);
    struct Piece {
        int w, h;
    };
    for (Piece p : {Piece{2, 8}, Piece{4, 4}, Piece{8, 2}, Piece{1, 1}}) {
        Texture* t = new Texture();
        TexturePiece* tp = new TexturePiece();
        tp->setSize(p.w, tp->height);
        tp->setSize(tp->width, p.h);
        t->addPiece(tp);
        a.addFrame(t, 1);
    }
    PixelRect r = a.bounds();
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 20);
    EXPECT_EQ(r.width, 2);
    EXPECT_EQ(r.height, 8);
}

// What a damaged record leaves must still be a sound animated texture: it
// shows only frames it holds, and it writes a record that reads back as the
// same record.
void expectSound(AnimatedTexture& a, FlagManager& flags, int flag)
{
    for (int t = 0; t < 60; ++t) {
        if (flag != -1)
            flags.setFlag(flag, t % 7 < 3);
        a.update();
        a.applyPosition();
        if (a.currentFrame) {
            EXPECT_NE(std::find(a.frames.begin(), a.frames.end(), a.currentFrame), a.frames.end());
        }
        if (a.drawSlot && a.drawSlot->texture) {
            ASSERT_NE(a.currentFrame, nullptr) << "tick " << t;
            EXPECT_EQ(a.drawSlot->texture, a.currentFrame->texture) << "tick " << t;
        }
    }
}

std::string written(const AnimatedTexture& a)
{
    std::ostringstream out;
    EXPECT_TRUE(a.save(out, 0));
    return out.str();
}

// A record cut anywhere keeps the frames that were whole before the cut,
// never takes a lost trigger number for flag 0, and writes back as read.
TEST_F(AnimatedTextureTest, CutRecordKeepsItsWholeFramesAndWritesBackAsRead)
{
    const std::string full = record("1 2 3 -1 0 [ 1 1 ] TRIGGER= [ 4 T STRONG F ]", {-2147483647 - 1, 3, 0});
    // Where each frame's record ends: after the piece count of its texture.
    std::vector<size_t> frameEnds;
    for (size_t at = full.find(" N 0"); at != std::string::npos; at = full.find(" N 0", at + 1))
        frameEnds.push_back(at + 4);
    ASSERT_EQ(frameEnds.size(), 3u);
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE("cut after " + std::to_string(cut) + " characters");
        AnimatedTexture* a = read(full.substr(0, cut));
        const size_t whole = std::count_if(frameEnds.begin(), frameEnds.end(), [&](size_t end) { return end <= cut; });
        EXPECT_EQ(a->frames.size(), whole);
        EXPECT_TRUE(a->triggerFlag == -1 || a->triggerFlag == 4) << a->triggerFlag;
        expectSound(*a, *flags, a->triggerFlag);
        const std::string once = written(*a);
        EXPECT_EQ(written(*read(once)), once);
    }
}

// Records whose words are damaged read as far as they hold: a count with no
// frames behind it, a word where a number belongs, a flag beyond the flags.
TEST_F(AnimatedTextureTest, DamagedRecordsReadAsFarAsTheyHoldAndShowOnlyWhatTheyRead)
{
    struct Case {
        std::string text;
        size_t frames;
        int triggerFlag;
        bool showsAFrame; // at some tick of the sixty
    };
    const Case cases[] = {
        {"#### 0 0 0 0 0 [ 0 0 ] TRIGGER= NONE 2000000000 1 >>>>", 0, -1, false},
        {"#### 0 0 0 0 0 [ 0 0 ] TRIGGER= NONE -4 1 >>>> 0 0 0 N 0", 0, -1, false},
        {"#### 1 two 3 0 0 [ 0 0 ] TRIGGER= NONE 1 1 >>>> 0 0 0 N 0", 0, -1, false},
        {"#### 0 0 0 0 0 [ 0 0 ] TRIGGER= [ x T STRONG T ] 1 1 >>>> 0 0 0 N 0", 0, -1, false},
        // A flag that no area has never holds a value: hidden for good.
        {record("0 0 0 0 0 [ 0 0 ] TRIGGER= [ 4000 T STRONG F ]", {1, 1}), 2, 4000, false},
        {record("0 0 0 0 0 [ 0 0 ] TRIGGER= [ -7 T WEAK T ]", {1, 1}), 2, -7, true},
        // A start beyond the frames starts at frame 0; a loop beyond them
        // shows nothing for a tick, then goes on.
        {record("0 0 0 2000000000 9 [ 0 0 ] TRIGGER= NONE", {2, 1}), 2, -1, true},
        {record("0 0 0 0 0 [ 2147483647 -2147483648 ] TRIGGER= NONE", {40}), 1, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        AnimatedTexture* a = read(c.text);
        EXPECT_EQ(a->frames.size(), c.frames);
        EXPECT_EQ(a->triggerFlag, c.triggerFlag);
        bool anyShown = false;
        for (int t = 0; t < 60; ++t) {
            a->update();
            anyShown = anyShown || shown(*a) >= 0;
        }
        EXPECT_EQ(anyShown, c.showsAFrame);
        expectSound(*a, *flags, -1);
        const std::string once = written(*a);
        EXPECT_EQ(written(*read(once)), once);
    }
}

} // namespace
