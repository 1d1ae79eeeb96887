// The record of what a frame changes: reports against the last frame, the
// changed places as blocks and rectangles; and, on a game, a drawer whose
// report forgets part of what it draws is caught by the comparison with the
// plain drawing.
#include <gtest/gtest.h>

#include <allegro.h>

#include <array>
#include <string>
#include <vector>

#include "runtime/game/game.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/panels/panel.h"
#include "runtime/panels/panel_manager.h"
#include "runtime/scene/frame_changes.h"
#include "runtime/scene/frame_check.h"
#include "runtime/scene/scene.h"
#include "support/compare_steps.h"
#include "support/editor_forms.h"
#include "support/loop_cycle.h"
#include "support/shipped_world.h"

namespace {

constexpr int W = 640, H = 480;

// Whether the changed places are exactly the blocks that hold a pixel of
// one of `boxes` (each pixel in one rectangle at most).
std::string sameAsBlocksOf(const FrameChanges& c, const std::vector<PixelRect>& boxes)
{
    const int B = FrameChanges::BLOCK;
    for (int y = 0; y < H; y += B)
        for (int x = 0; x < W; x += B) {
            bool want = false;
            for (const PixelRect& b : boxes)
                want = want || (b.width > 0 && b.height > 0 && x < b.x + b.width && b.x < x + B && y < b.y + b.height &&
                                b.y < y + B);
            int inRects = 0;
            for (const ChangeRect& r : c.rects())
                inRects += x >= r.left && x < r.right && y >= r.top && y < r.bottom ? 1 : 0;
            if (c.at(x, y) != want || inRects != (want ? 1 : 0))
                return "block at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        }
    return "";
}

struct Report {
    int key;
    PixelRect box;
    uint64_t version;
    bool afresh; // redraw: drawn afresh in every frame
};

void frame(FrameChanges& c, bool kept, const std::vector<Report>& reports)
{
    static int keys[8];
    c.begin(W, H, kept);
    for (const Report& r : reports) {
        if (r.afresh)
            c.redraw(&keys[r.key], 0, r.box);
        else
            c.report(&keys[r.key], 0, r.box, {r.version, 0, 0, 0});
    }
    c.settle();
}

TEST(FrameChangesTest, EachReportChangesWhatDiffersFromTheLastFrame)
{
    const PixelRect a{40, 40, 30, 20}, b{300, 200, 10, 10}, moved{330, 210, 10, 10};
    const struct {
        const char* name;
        std::vector<Report> last, now;
        std::vector<PixelRect> changed;
    } cases[] = {
        {"the same box and version", {{0, a, 1, false}, {1, b, 1, false}}, {{0, a, 1, false}, {1, b, 1, false}}, {}},
        {"another version", {{0, a, 1, false}, {1, b, 1, false}}, {{0, a, 2, false}, {1, b, 1, false}}, {a}},
        {"another box", {{0, a, 1, false}, {1, b, 1, false}}, {{0, a, 1, false}, {1, moved, 1, false}}, {b, moved}},
        {"a drawing gone", {{0, a, 1, false}, {1, b, 1, false}}, {{0, a, 1, false}}, {b}},
        {"a new drawing", {{0, a, 1, false}}, {{0, a, 1, false}, {1, b, 1, false}}, {b}},
        {"in another order", {{0, a, 1, false}, {1, b, 1, false}}, {{1, b, 1, false}, {0, a, 1, false}}, {}},
        {"drawn afresh", {{0, a, 1, false}, {1, b, 0, true}}, {{0, a, 1, false}, {1, b, 0, true}}, {b}},
        {"drawn afresh, then gone", {{1, b, 0, true}}, {}, {b}},
        {"off the frame", {{0, {-50, -50, 20, 20}, 1, false}}, {{0, {-50, -50, 20, 20}, 2, false}}, {}},
    };
    for (const auto& c : cases) {
        FrameChanges changes;
        frame(changes, false, c.last);
        EXPECT_TRUE(changes.whole()) << c.name << ": nothing kept yet";
        frame(changes, true, c.now);
        EXPECT_FALSE(changes.whole()) << c.name;
        EXPECT_EQ(sameAsBlocksOf(changes, c.changed), "") << c.name;
        EXPECT_EQ(changes.nothing(), c.changed.empty()) << c.name;
    }
}

TEST(FrameChangesTest, AFrameNotKeptOrForgottenChangesWhole)
{
    FrameChanges changes;
    const std::vector<Report> one = {{0, {10, 10, 5, 5}, 1, false}};
    frame(changes, true, one);
    EXPECT_TRUE(changes.whole()) << "the first frame";
    frame(changes, true, one);
    EXPECT_TRUE(changes.nothing());
    changes.forget();
    frame(changes, true, one);
    EXPECT_TRUE(changes.whole()) << "after forget";
    frame(changes, false, one);
    EXPECT_TRUE(changes.whole()) << "not kept";
    ASSERT_EQ(changes.rects().size(), 1u);
    EXPECT_EQ(changes.rects()[0].right, W);
    EXPECT_EQ(changes.rects()[0].bottom, H);
    // Added after settling: the places follow.
    frame(changes, true, one);
    changes.add(600, 470, 40, 10);
    EXPECT_EQ(sameAsBlocksOf(changes, {{600, 470, 40, 10}}), "");
    changes.addWhole();
    EXPECT_TRUE(changes.whole());
}

// A panel drawing a box that moves along the top of the frame, on the
// tiles of a shipped area. Told truly, it reports where the box is; a panel
// that forgets reports the place it began at, always.
class MovingBoxPanel : public Panel {
public:
    explicit MovingBoxPanel(bool forgets) : forgets_(forgets) { visible = true; }
    void update() override { ++step_; }
    PixelRect box() const { return {100 + (step_ % 40) * 6, 300, 24, 24}; }
    void report(FrameChanges& changes) override
    {
        changes.report(this, 0, forgets_ ? PixelRect{100, 300, 24, 24} : box(),
                       {static_cast<uint64_t>(forgets_ ? 0 : step_), 0, 0, 0});
    }
    void draw(BITMAP* target) override
    {
        const PixelRect b = box();
        rectfill(target, b.x, b.y, b.x + b.width - 1, b.y + b.height - 1, 15);
    }

private:
    bool forgets_;
    int step_ = 0;
};

class ForgettingDrawerTest : public ShippedWorldTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(startWorld(prompt));
        // With the frame check built in, it sees the forgetting drawer too.
        framecheck::setHandler([this](const framecheck::Difference&) { ++checked; });
    }
    void TearDown() override
    {
        framecheck::setHandler(nullptr);
        PanelManager::usePanels(nullptr);
        ShippedWorldTest::TearDown();
    }
    int checked = 0;
    void cycle() { runCycleWithKeys(game, steps, {}); }

    AreaPrompt prompt;
    CompareSteps steps;
};

TEST_F(ForgettingDrawerTest, AReportThatForgetsWhatItDrawsIsCaught)
{
    for (const bool forgets : {false, true}) {
        game.nextArea = "101.lvl";
        game.setState(GameState::LOAD_AREA);
        cycle();
        if (DialoguePanel* box = DialoguePanel::instance())
            box->close();
        MovingBoxPanel panel(forgets);
        const std::array<Panel*, 5> list = {nullptr, nullptr, nullptr, nullptr, &panel};
        PanelManager::usePanels(&list);
        steps.mismatches = 0;
        checked = 0;
        const int kept = steps.keptFrames;
        for (int t = 0; t < 30; ++t) {
            panel.update();
            cycle();
        }
        PanelManager::usePanels(nullptr);
        EXPECT_GT(steps.keptFrames - kept, 20) << "the frames kept the back buffer";
        if (forgets) {
            EXPECT_GT(steps.mismatches, 0) << "the stale box went unseen";
            if (framecheck::enabled) {
                EXPECT_GT(checked, 0) << "the frame check did not see it";
            }
        } else {
            EXPECT_EQ(steps.mismatches, 0) << steps.firstMismatch;
            EXPECT_EQ(checked, 0);
        }
    }
}

} // namespace
