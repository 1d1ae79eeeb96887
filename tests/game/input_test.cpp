/*
 * Tests the keyboard Input singleton and the Mouse wrapper against Allegro's global `key[]` array
 * and a fake mouse device. Input::create clears `key[]`, and each `update()` reads it once into
 * `down` and `held`. `held` counts ticks up to INPUT_HELD_CAP, and `wasPressed` is true only in a
 * key's first tick. `clear()` zeroes the counts and ignores a key until a tick sees it released,
 * while `keyboardEvent` keeps a press that went down and up between two ticks. Mouse reads
 * whatever MouseDevice was set before `create`, and polls it only while installed.
 */
#include <gtest/gtest.h>

#include <allegro.h>

#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "support/game_world.h"

namespace {

class InputTest : public testing::Test {
protected:
    // Any earlier instance is destroyed and every key is let go before `create`, so each test
    // starts from a fresh Input with nothing down.
    void SetUp() override
    {
        Input::destroy();
        letGoOfAllKeys();
        input = Input::create();
    }
    void TearDown() override { Input::destroy(); }

    // One `update()` stands for one game tick, so `tick(n)` advances the held counts by n.
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            input->update();
    }

    Input* input = nullptr;
};

// The key is set after the fixture's Input is destroyed, so the assertion shows that `create`
// itself zeroes Allegro's array.
TEST_F(InputTest, NewInputClearsAllegroKeysAndStartsReleased)
{
    Input::destroy();
    key[KEY_A] = 1;
    input = Input::create();
    EXPECT_EQ(key[KEY_A], 0);
    for (int k = 0; k < INPUT_KEY_COUNT; ++k) {
        EXPECT_FALSE(input->down[k]);
        EXPECT_EQ(input->held[k], 0);
    }
}

// Traced per tick: at t=1 `wasPressed` is true, from t=2 it is false, and `heldAtLeast(…, 40)`
// turns true exactly at t=40; one tick up resets the count, so the next down is a press again.
TEST_F(InputTest, HeldCountsTicksAndPressIsOnlyTheFirst)
{
    key[KEY_LEFT] = 1;
    for (int t = 1; t <= 200; ++t) {
        tick();
        ASSERT_EQ(input->held[KEY_LEFT], t);
        ASSERT_TRUE(input->down[KEY_LEFT]);
        ASSERT_EQ(input->wasPressed(KEY_LEFT), t == 1);
        ASSERT_EQ(input->heldAtLeast(KEY_LEFT, 40), t >= 40);
    }
    EXPECT_EQ(input->held[KEY_RIGHT], 0);

    key[KEY_LEFT] = 0;
    tick();
    EXPECT_EQ(input->held[KEY_LEFT], 0);
    EXPECT_FALSE(input->down[KEY_LEFT]);
    key[KEY_LEFT] = 1;
    tick();
    EXPECT_TRUE(input->wasPressed(KEY_LEFT));
}

TEST_F(InputTest, HeldCountStopsAtTheCap)
{
    key[KEY_SPACE] = 1;
    // After INPUT_HELD_CAP + 50 ticks `held` sits at the cap, and because it is not 1 no press is
    // reported.
    tick(INPUT_HELD_CAP + 50);
    EXPECT_EQ(input->held[KEY_SPACE], INPUT_HELD_CAP);
    EXPECT_TRUE(input->heldAtLeast(KEY_SPACE, INPUT_HELD_CAP));
    EXPECT_FALSE(input->wasPressed(KEY_SPACE));
}

TEST_F(InputTest, ClearedKeyIsNoNewPressUntilReallyReleased)
{
    key[KEY_ENTER] = 1;
    tick(3);
    input->clear();
    EXPECT_EQ(key[KEY_ENTER], 0);
    EXPECT_EQ(input->held[KEY_ENTER], 0);
    EXPECT_TRUE(input->down[KEY_ENTER]) << "down keeps its value until the next update";

    // The key is still held and the driver's auto-repeat reports it again.
    key[KEY_ENTER] = 1;
    // Even with the key reported down for five ticks, the cleared key stays at zero and up; only a
    // tick that sees it released lifts the hold.
    tick(5);
    EXPECT_EQ(input->held[KEY_ENTER], 0);
    EXPECT_FALSE(input->down[KEY_ENTER]);

    // Let go, then pressed anew: a real press.
    key[KEY_ENTER] = 0;
    tick();
    key[KEY_ENTER] = 1;
    tick();
    EXPECT_TRUE(input->wasPressed(KEY_ENTER));
}

// A press cleared away and released before the next tick leaves nothing behind.
TEST_F(InputTest, ClearedKeyLetGoBeforeTheNextTickIsNotPressed)
{
    key[KEY_F1] = 1;
    tick();
    input->clear();
    tick();
    EXPECT_FALSE(input->wasPressed(KEY_F1));
    EXPECT_EQ(input->held[KEY_F1], 0);
}

// `clear()` holds back only keys that were down at the time.
TEST_F(InputTest, KeysUpAtClearAreNotHeldBack)
{
    input->clear();
    key[KEY_ESC] = 1;
    tick();
    EXPECT_TRUE(input->wasPressed(KEY_ESC));
}

// On a busy machine a short press can go down and up between two ticks: the
// driver's events keep it for the next tick, once; a clear drops it.
TEST_F(InputTest, AKeyPressedAndLetGoBetweenTwoTicksIsSeenOnce)
{
    // The release is sent as the key code with bit 0x80 set; after both events `key[]` is 0 again,
    // yet the next tick still reports one press.
    Input::keyboardEvent(KEY_SPACE);
    Input::keyboardEvent(KEY_SPACE | 0x80);
    ASSERT_EQ(key[KEY_SPACE], 0);
    tick();
    EXPECT_TRUE(input->wasPressed(KEY_SPACE));
    tick();
    EXPECT_FALSE(input->down[KEY_SPACE]);
    EXPECT_EQ(input->held[KEY_SPACE], 0);

    // Held through the ticks, the press is counted once like any other.
    Input::keyboardEvent(KEY_LEFT);
    key[KEY_LEFT] = 1;
    tick(3);
    EXPECT_EQ(input->held[KEY_LEFT], 3);
    key[KEY_LEFT] = 0;
    // LEFT's hold has already ended, so its release leaves no pending press for a later tick.
    Input::keyboardEvent(KEY_LEFT | 0x80);

    Input::keyboardEvent(KEY_ENTER);
    Input::keyboardEvent(KEY_ENTER | 0x80);
    // The ENTER press kept from the events is dropped by this clear.
    input->clear();
    tick();
    EXPECT_FALSE(input->wasPressed(KEY_ENTER)) << "a press before a clear came back after it";
}

TEST_F(InputTest, KeyCodesOutsideTheArrayAreNeverPressed)
{
    // Codes below 0 or at INPUT_KEY_COUNT and above answer false instead of indexing past the
    // arrays.
    EXPECT_FALSE(input->wasPressed(-1));
    EXPECT_FALSE(input->wasPressed(INPUT_KEY_COUNT));
    EXPECT_FALSE(input->heldAtLeast(INPUT_KEY_COUNT + 5, 0));
}

// ---------------------------------------------------------------- mouse

class FakeMouseDevice : public MouseDevice {
public:
    void install() override { ++installs; }
    void remove() override { ++removes; }
    // x sits in the high 16 bits and y in the low ones, so (639, 479) is read back as (639 << 16)
    // | 479.
    int position() override { return (px << 16) | py; }
    int buttons() override { return b; }
    int wheel() override { return z; }

    int installs = 0, removes = 0;
    int px = 0, py = 0, b = 0, z = 0;
};

class MouseTest : public testing::Test {
protected:
    // The fake device is set before `create`, so the Mouse made here reads this fixture's device;
    // TearDown resets the device to null after destroying the mouse.
    void SetUp() override
    {
        Mouse::setDevice(&device);
        mouse = Mouse::create();
    }
    void TearDown() override
    {
        Mouse::destroy();
        Mouse::setDevice(nullptr);
    }
    FakeMouseDevice device;
    Mouse* mouse = nullptr;
};

// Before `install()` a poll copies nothing from the device, so every field stays zero.
TEST_F(MouseTest, NotInstalledPollChangesNothing)
{
    device.px = 100;
    device.py = 50;
    device.b = 3;
    device.z = 4;
    mouse->poll();
    EXPECT_FALSE(mouse->installed);
    EXPECT_EQ(mouse->x, 0);
    EXPECT_EQ(mouse->y, 0);
    EXPECT_FALSE(mouse->left);
    EXPECT_EQ(mouse->leftHeld, 0);
    EXPECT_EQ(mouse->wheel, 0);
}

TEST_F(MouseTest, PollTracksPositionButtonsAndWheel)
{
    mouse->install();
    EXPECT_TRUE(mouse->installed);
    EXPECT_EQ(device.installs, 1);

    device.px = 639;
    device.py = 479;
    // Bit 0 of the buttons is left and bit 1 is right: 1 gives left only, and 2 later gives right
    // only.
    device.b = 1;
    device.z = 2;
    mouse->poll();
    EXPECT_EQ(mouse->x, 639);
    EXPECT_EQ(mouse->y, 479);
    EXPECT_TRUE(mouse->left);
    EXPECT_FALSE(mouse->right);
    EXPECT_EQ(mouse->leftHeld, 1);
    EXPECT_EQ(mouse->rightHeld, 0);
    // The wheel moved from 0 to 2 in this poll, so the difference from `prevWheel` is 2.
    EXPECT_EQ(mouse->wheel - mouse->prevWheel, 2);

    device.px = 10;
    device.py = 20;
    device.b = 2;
    mouse->poll();
    EXPECT_EQ(mouse->prevX, 639);
    EXPECT_EQ(mouse->prevY, 479);
    EXPECT_EQ(mouse->x, 10);
    EXPECT_EQ(mouse->y, 20);
    EXPECT_EQ(mouse->leftHeld, 0);
    EXPECT_EQ(mouse->rightHeld, 1);
    EXPECT_EQ(mouse->wheel - mouse->prevWheel, 0);

    for (int i = 0; i < 5; ++i)
        mouse->poll();
    // Right is down on this poll and the five after it, so the count reaches 1 + 5 = 6.
    EXPECT_EQ(mouse->rightHeld, 6) << "button counts are not capped at a click";

    mouse->remove();
    EXPECT_FALSE(mouse->installed);
    EXPECT_EQ(device.removes, 1);
    // `remove()` also resets the position and button counts.
    EXPECT_EQ(mouse->x, 0);
    EXPECT_EQ(mouse->rightHeld, 0);
}

// Destroying an installed mouse removes its driver once and clears the instance, and a second
// destroy with none left is accepted.
TEST_F(MouseTest, DestroyRemovesAnInstalledDriver)
{
    mouse->install();
    Mouse::destroy();
    EXPECT_EQ(device.removes, 1);
    EXPECT_EQ(Mouse::instance(), nullptr);
    Mouse::destroy(); // tolerated
}

} // namespace
