// The sprite, texture and flags forms driven headless: request -> controls,
// events -> result packet.
#include "common/kinds.h"
#include "platform/dialog_headless.h"
#include "propdesk/flags_dialog.h"
#include "propdesk/propdesk_app.h"
#include "propdesk/sprite_dialog.h"
#include "propdesk/texture_dialog.h"

#include <gtest/gtest.h>

#include "support/packet_records.h"
#include "support/propdesk_form_test.h"
#include "support/test_env.h"
#include "ipc/form_names.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Fixture shared by every test below. run opens the form named by its switch on a packet, hands
// the live HeadlessSession to the callback and returns the dialog's end value. The answered packet
// is then read from result, and ui records the message boxes and file choosers the form raised.
class Forms : public PropdeskFormTest {};

// Gathers which of the sprite form's option controls are visible. It returns a set so that cases
// can be compared without caring about control order.
std::set<int> visibleOptions(const DialogModel& m)
{
    std::set<int> shown;
    for (int id : CSpriteDialog::optionControls())
        if (m.visible(id))
            shown.insert(id);
    return shown;
}

// ======================================================================
// Layout of the three forms

struct Box {
    // A control's id and its rectangle, in the template's units.
    int id, x, y, w, h;
};

// The controls a form shows at once, groups left out (they frame the others).
std::vector<Box> shownControls(const CDialog& dialog)
{
    std::vector<Box> boxes;
    // The template and the model are walked in step by index, so the i-th model control is taken
    // to be the i-th template control. The loop stops at the shorter of the two lists.
    const auto& tpl = dialog.dialogTemplate().controls;
    const auto& ctl = dialog.model().controls();
    for (size_t i = 0; i < tpl.size() && i < ctl.size(); ++i)
        if (ctl[i].visible && tpl[i].kind != DialogControlKind::Group)
            boxes.push_back({tpl[i].id, tpl[i].x, tpl[i].y, tpl[i].width, tpl[i].height});
    return boxes;
}

// Every shown control lies inside the form and clear of the others. The flags
// form is 380 units tall, more than a 600-pixel screen shows; its controls
// keep to the top 345 units (about 560 pixels) so that OK and Cancel stay in
// reach, and the other forms are smaller than that anyway.
void expectSoundLayout(const CDialog& dialog)
{
    // The width comes from the template; the height bound is capped below.
    const DialogTemplate& tpl = dialog.dialogTemplate();
    std::vector<Box> boxes = shownControls(dialog);
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Box& a = boxes[i];
        SCOPED_TRACE(a.id);
        EXPECT_GE(a.x, 0);
        EXPECT_GE(a.y, 0);
        EXPECT_LE(a.x + a.w, tpl.width);
        // For the 380-unit flags form the bound is min(380, 345) = 345. A smaller form is bounded
        // by its own height.
        EXPECT_LE(a.y + a.h, std::min(tpl.height, 345));
        for (size_t j = i + 1; j < boxes.size(); ++j) {
            const Box& b = boxes[j];
            // Two rectangles are apart when one lies wholly left of, right of, above or below the
            // other. Touching edges count as apart: a box at x 10 with width 20 ends at 30, and a
            // box starting at x 30 does not overlap it.
            bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
            EXPECT_TRUE(apart) << a.id << " overlaps " << b.id;
        }
    }
}

TEST_F(Forms, EveryFormKeepsItsShownControlsApartAndWithinReach)
{
    // Each of the 18 sprite types, 0 to 17, shows a different set of option rows, so the layout is
    // checked once per type.
    for (int type = 0; type < 18; ++type) {
        SCOPED_TRACE(type);
        ipc::SpriteRecord rec{};
        rec.type = type;
        // Cancel ends each run without an answer; only the layout is under test here.
        run("-sp", packetWith(rec), [](HeadlessSession& s) {
            expectSoundLayout(s.dialog());
            s.pressCancel();
        });
    }
    run("-tx", packetWith(ipc::TextureRecord{}), [](HeadlessSession& s) {
        expectSoundLayout(s.dialog());
        s.pressCancel();
    });
    run("-f", packetWith(ipc::FlagsRecord{}), [](HeadlessSession& s) {
        // Pinning the height at 380 makes the 345 bound in expectSoundLayout stricter than the
        // form itself, which is the case that matters.
        EXPECT_EQ(s.dialog().dialogTemplate().height, 380);
        expectSoundLayout(s.dialog());
        s.pressCancel();
    });
}

// ======================================================================
// Sprite form

using S = CSpriteDialog;

// Baseline sprite record. Its id, position, direction and flag values are all different, so a
// field answered into the wrong slot shows up. activateValue 1 and deactivateValue 0 give the two
// T/F lists opposite starting rows.
ipc::SpriteRecord sprite(int type, bool selectable = false)
{
    ipc::SpriteRecord r{};
    ipc::writeText(r.title, "Edit Sprite 7");
    r.typeSelectable = selectable ? 1 : 0;
    r.id = 7;
    r.x = 3;
    r.y = 4;
    r.direction = 2;
    r.type = type;
    ipc::writeText(r.graphicsName, "block.ani");
    r.activationMode = 1;
    r.activateFlag = 12;
    r.activateValue = 1;
    r.deactivateFlag = 13;
    r.deactivateValue = 0;
    return r;
}

TEST_F(Forms, SpriteOptionsShownFollowTheType)
{
    struct Case {
        int type;
        std::set<int> shown;
        const char* labelX;
        const char* labelY;
        const char* size;
    };
    const std::set<int> none;
    // Types 6 and 17 relabel the Dest rows as Width and Height and fill both with "2". Type 13
    // keeps the Dest labels but forces "-1". Every other type leaves the edits as they arrived.
    const Case cases[] = {
        {0, none, "Dest X", "Dest Y", nullptr},
        {1, none, "Dest X", "Dest Y", nullptr},
        {5, {S::IDC_SPRING_UP_LABEL, S::IDC_SPRING_UP}, "Dest X", "Dest Y", nullptr},
        {6, {S::IDC_DEST_X_LABEL, S::IDC_DEST_X, S::IDC_DEST_Y_LABEL, S::IDC_DEST_Y}, "Width", "Height", "2"},
        {17, {S::IDC_DEST_X_LABEL, S::IDC_DEST_X, S::IDC_DEST_Y_LABEL, S::IDC_DEST_Y}, "Width", "Height", "2"},
        {13, {S::IDC_DEST_X_LABEL, S::IDC_DEST_X, S::IDC_DEST_Y_LABEL, S::IDC_DEST_Y}, "Dest X", "Dest Y", "-1"},
        {7,
         {S::IDC_BLOCK_SWITCH_ON_LABEL, S::IDC_BLOCK_SWITCH_ON, S::IDC_BLOCK_SWITCH_ON_VALUE, S::IDC_BLOCK_RESET_LABEL,
          S::IDC_BLOCK_RESET, S::IDC_BLOCK_RESET_VALUE, S::IDC_BLOCK_SWITCH_TYPE_LABEL, S::IDC_BLOCK_SWITCH_TYPE,
          S::IDC_BLOCK_HIT_TYPE_LABEL, S::IDC_BLOCK_HIT_TYPE},
         "Dest X",
         "Dest Y",
         nullptr},
        {10, {S::IDC_TILT_COUNTER_LABEL, S::IDC_TILT_COUNTER}, "Dest X", "Dest Y", nullptr},
        {11,
         {S::IDC_TILE_SWITCH_ON_LABEL, S::IDC_TILE_SWITCH_ON, S::IDC_TILE_SWITCH_ON_VALUE, S::IDC_TILE_RESET_LABEL,
          S::IDC_TILE_RESET, S::IDC_TILE_RESET_VALUE, S::IDC_TILE_SWITCH_TYPE_LABEL, S::IDC_TILE_SWITCH_TYPE,
          S::IDC_TILE_OVERLAP_LABEL, S::IDC_TILE_OVERLAP, S::IDC_TILE_SPRITE_TYPE_LABEL, S::IDC_TILE_SPRITE_TYPE,
          S::IDC_TILE_BLOCK_STOP_LABEL, S::IDC_TILE_BLOCK_STOP},
         "Dest X",
         "Dest Y",
         nullptr},
        {14, {S::IDC_DEFORM_UP_LABEL, S::IDC_DEFORM_UP}, "Dest X", "Dest Y", nullptr},
        {15, none, "Dest X", "Dest Y", nullptr},
        {40, none, "Dest X", "Dest Y", nullptr}, // outside the list: no selection, nothing shown
    };
    // The shown sets across the cases add up to 34 controls: spring 2, dest 4, block 10, tilt 2,
    // tile 14, deform 2. This assert ties the cases to the full option list.
    ASSERT_EQ(CSpriteDialog::optionControls().size(), 34u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Opening a record of the type, and choosing the type in a new sprite's list.
        auto rec = sprite(c.type);
        // 9 and 8 differ from each other and from the forced sizes, so any rewrite of the size
        // rows is visible.
        rec.destXOrWidth = 9;
        rec.destYOrHeight = 8;
        run("-sp", packetWith(rec), [&](HeadlessSession& s) {
            DialogModel& m = s.model();
            EXPECT_EQ(m.title(), "Edit Sprite 7");
            // typeSelectable is 0 in this record, so the type list must be disabled.
            EXPECT_FALSE(m.enabled(S::IDC_SPRITE_TYPE));
            EXPECT_EQ(visibleOptions(m), c.shown);
            EXPECT_EQ(m.text(S::IDC_DEST_X_LABEL), c.labelX);
            EXPECT_EQ(m.text(S::IDC_DEST_Y_LABEL), c.labelY);
            EXPECT_EQ(m.text(S::IDC_DEST_X), c.size ? c.size : "9");
            EXPECT_EQ(m.text(S::IDC_DEST_Y), c.size ? c.size : "8");
            s.pressCancel();
        });
        // Type 40 has no row in the type list, so choosing it would fail; only the opening half
        // applies to it.
        if (c.type >= 18)
            continue;
        // The same type is now reached by choosing it in a new sprite's list, starting from type
        // 0, to check that a type change shows the same options and labels as opening that type
        // does.
        run("-sp", packetWith(sprite(0, true)), [&](HeadlessSession& s) {
            DialogModel& m = s.model();
            EXPECT_TRUE(m.enabled(S::IDC_SPRITE_TYPE));
            ASSERT_TRUE(s.select(S::IDC_SPRITE_TYPE, c.type));
            EXPECT_EQ(visibleOptions(m), c.shown);
            EXPECT_EQ(m.text(S::IDC_DEST_X_LABEL), c.labelX);
            // Without a forced size the edits keep whatever the type-0 form held, so only the
            // forced values are checked.
            if (c.size) {
                EXPECT_EQ(m.text(S::IDC_DEST_Y), c.size);
            }
            s.pressCancel();
        });
    }
}

TEST_F(Forms, SpriteAnswersEveryFieldOfItsTypeButTitleAndTypeSelectable)
{
    // Type 7 shows the block-switch rows. The tile, tilt, spring, deform and size fields stay
    // hidden, so they test the pass-through of fields the form does not show.
    ipc::SpriteRecord rec = sprite(7, true);
    rec.blockSwitchOnFlag = 20;
    rec.blockSwitchOnValue = 1;
    rec.blockResetFlag = 21;
    rec.blockResetValue = 0;
    rec.blockSwitchMode = 2;
    rec.blockHitMode = 1;
    rec.tileSwitchOnFlag = 30;
    rec.tileSwitchOnValue = 0;
    rec.tileResetFlag = 31;
    rec.tileResetValue = 7; // any non-zero value is true
    rec.tileSwitchMode = 1;
    rec.tileOverlap = 1;
    rec.tileSpriteType = 16;
    rec.tileBlockStop = 1;
    rec.tiltCounter = 5;
    rec.springUp = 1;
    rec.deformUp = 0;
    rec.destXOrWidth = 4;
    rec.destYOrHeight = 6;
    int value = run("-sp", packetWith(rec), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.selection(S::IDC_SPRITE_TYPE), 7);
        EXPECT_EQ(m.selection(S::IDC_DIRECTION), 2);
        EXPECT_EQ(m.selection(S::IDC_ACTIVE_TYPE), 1);
        EXPECT_EQ(m.text(S::IDC_FLAG_ON), "12");
        // In each T/F list, T sits on row 0 and F on row 1. activateValue 1 therefore selects row
        // 0, and deactivateValue 0 selects row 1.
        EXPECT_EQ(m.selection(S::IDC_FLAG_ON_VALUE), 0);
        EXPECT_EQ(m.text(S::IDC_FLAG_OFF), "13");
        EXPECT_EQ(m.selection(S::IDC_FLAG_OFF_VALUE), 1);
        EXPECT_EQ(m.text(S::IDC_ANI_FILE), "block.ani");
        EXPECT_EQ(m.selection(S::IDC_TILE_SPRITE_TYPE), 16);
        // Row 16 of the tile sprite-type list reads "Orba Block", so that list's rows follow the
        // sprite type values.
        EXPECT_EQ(m.items(S::IDC_TILE_SPRITE_TYPE)[16], "Orba Block");
        // The two T/F lists of the common rows are each tied to their own field.
        s.select(S::IDC_FLAG_ON_VALUE, 1);
        s.select(S::IDC_FLAG_OFF_VALUE, 0);
        // Blanks around the number are accepted, and " -4 " is read as -4.
        s.type(S::IDC_BLOCK_RESET, " -4 ");
        s.pressOk();
    });
    ASSERT_EQ(value, IDOK);
    auto r = recordOf<ipc::SpriteRecord>(result);
    // The title and typeSelectable are request-only: they come back zeroed whatever was sent.
    EXPECT_STREQ(r.title, "");
    EXPECT_EQ(r.typeSelectable, 0);
    EXPECT_EQ(r.id, 7);
    EXPECT_EQ(r.x, 3);
    EXPECT_EQ(r.y, 4);
    EXPECT_EQ(r.direction, 2);
    EXPECT_EQ(r.type, 7);
    EXPECT_STREQ(r.graphicsName, "block.ani");
    EXPECT_EQ(r.activationMode, 1);
    EXPECT_EQ(r.activateFlag, 12);
    // The swapped T/F selections come back as activateValue 0 and deactivateValue 1.
    EXPECT_EQ(r.activateValue, 0);
    EXPECT_EQ(r.deactivateFlag, 13);
    EXPECT_EQ(r.deactivateValue, 1);
    EXPECT_EQ(r.blockSwitchOnFlag, 20);
    EXPECT_EQ(r.blockSwitchOnValue, 1);
    EXPECT_EQ(r.blockResetFlag, -4);
    EXPECT_EQ(r.blockResetValue, 0);
    EXPECT_EQ(r.blockSwitchMode, 2);
    EXPECT_EQ(r.blockHitMode, 1);
    // Hidden fields come back as they arrived (flags normalised to 0 / 1).
    EXPECT_EQ(r.tileSwitchOnFlag, 30);
    EXPECT_EQ(r.tileSwitchOnValue, 0);
    EXPECT_EQ(r.tileResetFlag, 31);
    // tileResetValue arrived as 7 and returns as 1.
    EXPECT_EQ(r.tileResetValue, 1);
    EXPECT_EQ(r.tileSwitchMode, 1);
    EXPECT_EQ(r.tileOverlap, 1);
    EXPECT_EQ(r.tileSpriteType, 16);
    EXPECT_EQ(r.tileBlockStop, 1);
    EXPECT_EQ(r.tiltCounter, 5);
    EXPECT_EQ(r.springUp, 1);
    EXPECT_EQ(r.deformUp, 0);
    EXPECT_EQ(r.destXOrWidth, 4);
    EXPECT_EQ(r.destYOrHeight, 6);
    // Every byte of the payload past the record must be zero, so nothing stale leaks into the
    // answer.
    for (size_t i = sizeof(ipc::SpriteRecord); i < ipc::IPC_PAYLOAD_SIZE; ++i)
        ASSERT_EQ(result.payload[i], 0) << i;
}

// The row of `label` in list `id`; -1 when it has none.
int rowOfLabel(const DialogModel& m, int id, const std::string& label)
{
    // Takes a copy of the list's rows and returns the first row whose text matches exactly.
    const std::vector<std::string> items = m.items(id);
    const auto at = std::find(items.begin(), items.end(), label);
    return at == items.end() ? -1 : static_cast<int>(at - items.begin());
}

// The selected row's label of list `id`; "" with no row selected.
std::string selectedLabel(const DialogModel& m, int id)
{
    // A selection of -1, or one past the end, yields the empty string.
    const int row = m.selection(id);
    const std::vector<std::string> items = m.items(id);
    return row >= 0 && row < static_cast<int>(items.size()) ? items[row] : std::string();
}

TEST_F(Forms, SpriteKindListsShowTheLabelOfTheValueAndAnswerTheValueOfTheLabel)
{
    using R = ipc::SpriteRecord;
    // Turns an enum value into the int32 the record stores.
    auto v = [](auto kind) { return static_cast<std::int32_t>(kind); };
    struct Case {
        SpriteType type; // of the sprite, which shows the list
        int list;
        // A pointer to the record member that the case sets before opening and reads after OK.
        // This lets one loop cover fields of different lists.
        std::int32_t R::*field;
        std::int32_t value;
        const char* shown;
        const char* chosen;
        std::int32_t answered;
    };
    // Each case opens with a value, expects that value's label to be selected, then picks another
    // label by its text. The answered field must hold the value of that label. Because rows are
    // found by label, the mapping is checked without assuming rows run in value order.
    const Case cases[] = {
        {SpriteType::TELEPORT, S::IDC_SPRITE_TYPE, &R::type, v(SpriteType::TELEPORT), "Teleport Tile", "Orba Tilt",
         v(SpriteType::ORBATILT)},
        {SpriteType::DEFORM, S::IDC_SPRITE_TYPE, &R::type, v(SpriteType::DEFORM), "Deform Tile", "Dynamite Block",
         v(SpriteType::DYNAMITE)},
        {SpriteType::HERO, S::IDC_DIRECTION, &R::direction, v(Direction::NONE), "Unknown", "Right",
         v(Direction::RIGHT)},
        {SpriteType::HERO, S::IDC_DIRECTION, &R::direction, v(Direction::DOWN), "Down", "Left", v(Direction::LEFT)},
        {SpriteType::PROP, S::IDC_ACTIVE_TYPE, &R::activationMode, v(ActivationMode::RESPAWN), "Respawn", "Active",
         v(ActivationMode::ACTIVE)},
        {SpriteType::SWITCHBLOCK, S::IDC_BLOCK_SWITCH_TYPE, &R::blockSwitchMode, v(SwitchBlockMode::PULSE), "Pulse",
         "Toggle", v(SwitchBlockMode::TOGGLE)},
        {SpriteType::SWITCHBLOCK, S::IDC_BLOCK_HIT_TYPE, &R::blockHitMode, v(SwitchBlockMode::PERSIST), "Persist",
         "Pulse", v(SwitchBlockMode::PULSE)},
        {SpriteType::SWITCHTILE, S::IDC_TILE_SWITCH_TYPE, &R::tileSwitchMode, v(SwitchTileMode::HOLD), "Hold",
         "Persist", v(SwitchTileMode::PERSIST)},
        {SpriteType::SWITCHTILE, S::IDC_TILE_OVERLAP, &R::tileOverlap, v(OverlapMode::PART), "Partial", "Full",
         v(OverlapMode::FULL)},
        {SpriteType::SWITCHTILE, S::IDC_TILE_SPRITE_TYPE, &R::tileSpriteType, v(SpriteType::SLIDEBLOCK), "Slide Block",
         "Hole", v(SpriteType::HOLE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        R rec = sprite(v(c.type), true);
        // Only the case's field is overwritten; the rest keeps the sprite() baseline.
        rec.*c.field = c.value;
        const int value = run("-sp", packetWith(rec), [&](HeadlessSession& s) {
            EXPECT_EQ(selectedLabel(s.model(), c.list), c.shown);
            // A row of -1 would mean the label is missing from the list, so the case stops there.
            const int row = rowOfLabel(s.model(), c.list, c.chosen);
            ASSERT_GE(row, 0);
            EXPECT_TRUE(s.select(c.list, row));
            s.pressOk();
        });
        ASSERT_EQ(value, IDOK);
        EXPECT_EQ(recordOf<R>(result).*c.field, c.answered);
    }
}

TEST_F(Forms, SpriteListValuesOutsideTheirListsComeBackAsNoSelection)
{
    ipc::SpriteRecord rec = sprite(2);
    // Each value lies outside its list's range.
    rec.direction = -1;
    rec.activationMode = 3;
    rec.blockSwitchMode = -7;
    rec.tileOverlap = 2;
    run("-sp", packetWith(rec), [](HeadlessSession& s) {
        EXPECT_EQ(s.model().selection(S::IDC_DIRECTION), -1);
        EXPECT_EQ(s.model().selection(S::IDC_ACTIVE_TYPE), -1);
        s.pressOk();
    });
    // All four come back as -1, including blockSwitchMode and tileOverlap, which type 2 keeps
    // hidden. So an out-of-range value is not passed through the way an in-range hidden value is.
    auto r = recordOf<ipc::SpriteRecord>(result);
    EXPECT_EQ(r.direction, -1);
    EXPECT_EQ(r.activationMode, -1);
    EXPECT_EQ(r.blockSwitchMode, -1);
    EXPECT_EQ(r.tileOverlap, -1);

    // The same record opened again: choosing row 4 of the direction list answers 4, so a selection
    // replaces the -1.
    run("-sp", packetWith(rec), [](HeadlessSession& s) {
        s.select(S::IDC_DIRECTION, 4);
        s.pressOk();
    });
    EXPECT_EQ(recordOf<ipc::SpriteRecord>(result).direction, 4);
}

TEST_F(Forms, SpriteSizeRowsAreRewrittenOnEveryTypeChangeAndKeptWhenHidden)
{
    run("-sp", packetWith(sprite(0, true)), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        // Type 6 fills both size edits with "2" and shows them as Width and Height.
        s.select(S::IDC_SPRITE_TYPE, 6);
        // The typed "5" is overwritten by the next type change; see below.
        s.type(S::IDC_DEST_X, "5");
        s.select(S::IDC_SPRITE_TYPE, 13); // teleport: -1, -1 whatever was typed
        EXPECT_EQ(m.text(S::IDC_DEST_X), "-1");
        EXPECT_EQ(m.text(S::IDC_DEST_X_LABEL), "Dest X");
        // A value typed after the rewrite is kept.
        s.type(S::IDC_DEST_Y, "11");
        s.select(S::IDC_SPRITE_TYPE, 2); // hidden, but still stored
        EXPECT_FALSE(m.visible(S::IDC_DEST_Y));
        s.pressOk();
    });
    auto r = recordOf<ipc::SpriteRecord>(result);
    EXPECT_EQ(r.type, 2);
    // Type 2 hides the size rows, yet the answer carries the -1 written for type 13 and the 11
    // typed afterwards.
    EXPECT_EQ(r.destXOrWidth, -1);
    EXPECT_EQ(r.destYOrHeight, 11);
}

TEST_F(Forms, SpriteIntegerCheckKeepsTheFormOpenOnTheBadEdit)
{
    // Type 10 shows the tilt counter, so its edit can be made bad later.
    int value = run("-sp", packetWith(sprite(10, true)), [this](HeadlessSession& s) {
        DialogModel& m = s.model();
        // OK with a non-integer id is refused: the form stays open, focus moves to the bad edit
        // and one message is shown.
        s.type(S::IDC_ID, "abc");
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(m.focus(), S::IDC_ID);
        EXPECT_EQ(ui.messages.shown.size(), 1u);

        // A type change with a bad tilt counter keeps the type, so the edit
        // stays in sight.
        s.type(S::IDC_ID, "8");
        s.type(S::IDC_TILT_COUNTER, "1.5");
        // Switching to type 5 would hide the tilt counter. The check runs first, so the type list
        // snaps back to 10 and the bad edit stays visible and focused.
        s.select(S::IDC_SPRITE_TYPE, 5);
        EXPECT_EQ(ui.messages.shown.size(), 2u);
        EXPECT_EQ(m.selection(S::IDC_SPRITE_TYPE), 10);
        EXPECT_TRUE(m.visible(S::IDC_TILT_COUNTER));
        EXPECT_EQ(m.focus(), S::IDC_TILT_COUNTER);

        // The browse button waits for the edit to be put right.
        ui.files.path = "/elsewhere/hero.ani";
        s.click(S::IDC_BROWSE_ANI);
        // An empty ui.files.asked means the chooser never opened. Only a third message was raised.
        EXPECT_TRUE(ui.files.asked.empty());
        EXPECT_EQ(ui.messages.shown.size(), 3u);

        // With the edit valid, the same OK now ends the form, and the id typed earlier is kept.
        s.type(S::IDC_TILT_COUNTER, "12");
        s.pressOk();
        EXPECT_TRUE(s.ended());
    });
    ASSERT_EQ(value, IDOK);
    auto r = recordOf<ipc::SpriteRecord>(result);
    EXPECT_EQ(r.id, 8);
    EXPECT_EQ(r.tiltCounter, 12);
    EXPECT_EQ(r.type, 10);
}

// The animation's "..." chooser opens in data/, where the game looks for it:
// a file picked there gives its bare name, any other is refused as the name
// typed would be; the other edits keep what was typed into them.
TEST_F(Forms, SpriteBrowseTakesTheNamesOfFilesInDataAndKeepsWhatWasTyped)
{
    ScratchDir dir;
    // Creates the animation file under the scratch directory's data folder, for the chooser to
    // point at.
    dir.write("data/orbatilt.ani", "");
    run("-sp", packetWith(sprite(2)), [this](HeadlessSession& s) {
        s.type(S::IDC_X, "17");
        // A path inside data is answered with the bare file name.
        ui.files.path = "data/orbatilt.ani";
        s.click(S::IDC_BROWSE_ANI);
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "orbatilt.ani");
        EXPECT_EQ(s.model().text(S::IDC_X), "17");
        // With choose false the chooser is cancelled. The field keeps "orbatilt.ani" and no
        // message is raised.
        ui.files.choose = false;
        ui.files.path = "data/other.ani";
        s.click(S::IDC_BROWSE_ANI);
        ui.files.choose = true;
        // A path outside data and a name containing a blank are each refused with a message, and
        // focus moves to the animation edit. The field keeps its earlier value, and the X edit
        // keeps the "17" typed before browsing.
        for (const char* elsewhere : {"/home/someone/anims/hero.ani", "data/Orba Tilt.ani"}) {
            ui.files.path = elsewhere;
            s.click(S::IDC_BROWSE_ANI);
            EXPECT_EQ(s.model().focus(), S::IDC_ANI_FILE);
        }
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "orbatilt.ani");
        EXPECT_EQ(s.model().text(S::IDC_X), "17");
        // A name longer than the record holds is refused on the form instead
        // of being cut.
        s.type(S::IDC_ANI_FILE, std::string(80, 'n'));
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(s.model().focus(), S::IDC_ANI_FILE);
        s.type(S::IDC_ANI_FILE, std::string(51, 'n'));
        s.pressOk();
    });
    std::vector<std::string> messages;
    for (const auto& m : ui.messages.shown)
        messages.push_back(m.text);
    // Three messages, one each for the outside path, the blank and the overlong name. The
    // cancelled chooser and the accepted pick add none.
    EXPECT_EQ(messages, (std::vector<std::string>{"Ani File: the name must not contain / or \\.",
                                                  "Ani File: the name must not contain blanks.",
                                                  "Ani File: the name is longer than 51 characters."}));
    // The chooser opened four times: one pick, one cancel and two refusals. Each opening starts in
    // data.
    ASSERT_EQ(ui.files.asked.size(), 4u);
    for (const FileOpenRequest& asked : ui.files.asked)
        EXPECT_EQ(asked.folder, "data");
    EXPECT_EQ(ui.files.shownTypes(), (std::vector<std::string>{"Animation Files (*.ani)", "All Files (*)"}));
    auto r = recordOf<ipc::SpriteRecord>(result);
    EXPECT_EQ(r.x, 17);
    EXPECT_EQ(ipc::readText(r.graphicsName), std::string(51, 'n'));
}

TEST_F(Forms, NewSpriteTakesTheAnimationShippedForTheTypeChosen)
{
    // The editor offers a new slide block with the slide block's animation.
    ipc::SpriteRecord r = sprite(2, true);
    // The starting name matches the one shipped for type 2, so a type change may replace it.
    ipc::writeText(r.graphicsName, "slide.ani");
    run("-sp", packetWith(r), [](HeadlessSession& s) {
        // Type 1 replaces "slide.ani" with "hero.ani". Each later choice likewise swaps in the
        // shipped name while the edit still holds a shipped one.
        s.select(S::IDC_SPRITE_TYPE, 1);
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "hero.ani");
        s.select(S::IDC_SPRITE_TYPE, 5);
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "spring.ani");
        s.select(S::IDC_SPRITE_TYPE, 17);
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "orbatilt.ani");
        // A name the designer typed stays whatever the type.
        s.type(S::IDC_ANI_FILE, "mine.ani");
        s.select(S::IDC_SPRITE_TYPE, 14);
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "mine.ani");
        // An emptied edit takes the shipped name again, here type 12's "hole.ani", which is also
        // what OK answers.
        s.type(S::IDC_ANI_FILE, "");
        s.select(S::IDC_SPRITE_TYPE, 12);
        EXPECT_EQ(s.model().text(S::IDC_ANI_FILE), "hole.ani");
        s.pressOk();
    });
    EXPECT_STREQ(recordOf<ipc::SpriteRecord>(result).graphicsName, "hole.ani");
    // Every type's animation is one the tree ships.
    for (int type = 1; type <= 17; ++type) {
        SCOPED_TRACE(type);
        const std::string name = ipc::shippedAnimationOf(type);
        EXPECT_TRUE(std::ifstream(treeDir() + "/data/" + name).good()) << name;
    }
}

// ======================================================================
// Texture form

using T = CTextureDialog;

// One texture piece with its position, name and flip number.
ipc::TexturePieceRecord piece(int x, int y, const char* name, int flip)
{
    ipc::TexturePieceRecord p{};
    p.x = x;
    p.y = y;
    ipc::writeText(p.name, name);
    p.flip = flip;
    return p;
}

// Baseline texture record with distinct values in every field. At most 50 pieces are copied into
// the array; pieceCount takes the vector's size.
ipc::TextureRecord texture(std::vector<ipc::TexturePieceRecord> pieces, bool idEditable = false)
{
    ipc::TextureRecord r{};
    ipc::writeText(r.title, "Edit Texture");
    r.idEditable = idEditable ? 1 : 0;
    r.id = 31;
    r.baseX = 100;
    r.baseY = 120;
    r.offsetX = -3;
    r.offsetY = 4;
    r.layer = 2;
    r.type = 1;
    r.tilesX = 5;
    r.tilesY = 6;
    r.pieceCount = static_cast<int>(pieces.size());
    for (size_t i = 0; i < pieces.size() && i < 50; ++i)
        r.pieces[i] = pieces[i];
    return r;
}

// Reads back the name of each piece the record counts.
std::vector<std::string> pieceNames(const ipc::TextureRecord& r)
{
    std::vector<std::string> names;
    for (int i = 0; i < r.pieceCount; ++i)
        names.push_back(ipc::readText(r.pieces[i].name));
    return names;
}

TEST_F(Forms, TextureOpensWithTheFirstPieceInTheEntryFields)
{
    // idEditable changes only whether the ID edit is enabled; everything else opens the same
    // either way.
    for (bool editable : {false, true}) {
        SCOPED_TRACE(editable);
        auto rec = texture({piece(4, 0, "P", 0), piece(-2, 7, "WALL_02", 3)}, editable);
        run("-tx", packetWith(rec), [&](HeadlessSession& s) {
            DialogModel& m = s.model();
            EXPECT_EQ(m.title(), "Edit Texture");
            EXPECT_EQ(m.enabled(T::IDC_ID), editable);
            EXPECT_EQ(m.text(T::IDC_ID), "31");
            EXPECT_EQ(m.text(T::IDC_BASE_X), "100");
            EXPECT_EQ(m.text(T::IDC_OFFSET_X), "-3");
            EXPECT_EQ(m.text(T::IDC_TILES_Y), "6");
            EXPECT_EQ(m.selection(T::IDC_TEXTURE_TYPE), 1);
            // Each row is a two-digit, 1-based number, the name, "(x,y)" and the flip label. Flip
            // 0 reads "NO FLIP" and flip 3 reads "VH".
            EXPECT_EQ(m.items(T::IDC_PIECE_LIST),
                      (std::vector<std::string>{"01:  P      (4,0)    NO FLIP", "02:  WALL_02      (-2,7)    VH"}));
            // Row 0 is selected at opening, and its piece fills the entry fields below.
            EXPECT_EQ(m.selection(T::IDC_PIECE_LIST), 0);
            EXPECT_EQ(m.focus(), T::IDC_PIECE_LIST);
            EXPECT_EQ(m.text(T::IDC_PIECE_NAME), "P");
            EXPECT_EQ(m.text(T::IDC_PIECE_X), "4");
            EXPECT_EQ(m.selection(T::IDC_PIECE_FLIP), 0);
            s.pressCancel();
        });
    }
    // With no pieces there is no selection; the name is empty and X shows "0".
    run("-tx", packetWith(texture({})), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_TRUE(m.items(T::IDC_PIECE_LIST).empty());
        EXPECT_EQ(m.selection(T::IDC_PIECE_LIST), -1);
        EXPECT_EQ(m.text(T::IDC_PIECE_NAME), "");
        EXPECT_EQ(m.text(T::IDC_PIECE_X), "0");
        // A first piece starts without a flip.
        EXPECT_EQ(m.selection(T::IDC_PIECE_FLIP), 0);
        s.pressCancel();
    });
}

TEST_F(Forms, NewPieceWithTheFlipListUntouchedComesBackWithoutFlip)
{
    run("-tx", packetWith(texture({})), [](HeadlessSession& s) {
        // The flip list is never touched, so its opening row 0 is what Add stores.
        s.type(T::IDC_PIECE_NAME, "ROCK_01");
        s.click(T::IDC_PIECE_ADD);
        s.pressOk();
    });
    auto r = recordOf<ipc::TextureRecord>(result);
    ASSERT_EQ(r.pieceCount, 1);
    EXPECT_STREQ(r.pieces[0].name, "ROCK_01");
    EXPECT_EQ(r.pieces[0].flip, 0);
}

TEST_F(Forms, PieceNamesThatWouldNotReadBackAreRefusedByAddAndModify)
{
    struct Case {
        std::string name;
        const char* message;
    };
    // A name with a blank, an empty name and a 52-character name, each with the message it must
    // raise.
    const Case cases[] = {
        {"SCENE ROCK", "Pic String: the name must not contain blanks."},
        {"", "Pic String: the name is empty."},
        {std::string(52, 'R'), "Pic String: the name is longer than 51 characters."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ui persists across the runs of one test, so old messages are cleared for each case.
        ui.messages.shown.clear();
        run("-tx", packetWith(texture({piece(0, 0, "A", 0)})), [&](HeadlessSession& s) {
            s.type(T::IDC_PIECE_NAME, c.name);
            s.click(T::IDC_PIECE_ADD);
            // Selecting row 0 reloads the fields from piece A, so the bad name is typed again
            // before Modify.
            s.select(T::IDC_PIECE_LIST, 0);
            s.type(T::IDC_PIECE_NAME, c.name);
            s.click(T::IDC_PIECE_MODIFY);
            EXPECT_EQ(s.model().focus(), T::IDC_PIECE_NAME);
            s.pressOk();
        });
        // Neither Add nor Modify changed the list, and each refusal raised its own message.
        EXPECT_EQ(pieceNames(recordOf<ipc::TextureRecord>(result)), std::vector<std::string>{"A"});
        ASSERT_EQ(ui.messages.shown.size(), 2u);
        EXPECT_EQ(ui.messages.shown[0].text, c.message);
        EXPECT_EQ(ui.messages.shown[1].text, c.message);
    }
}

TEST_F(Forms, TexturePieceRowsNameEachFlip)
{
    // Rows are numbered from index + 1 with two digits, so index 9 becomes "10". Flip 1 reads "V"
    // and flip 2 reads "H". Flips without a label, 9 and -1, are printed as their number.
    EXPECT_EQ(T::pieceRow(0, piece(1, 2, "A", 1)), "01:  A      (1,2)    V");
    EXPECT_EQ(T::pieceRow(9, piece(0, 0, "B", 2)), "10:  B      (0,0)    H");
    EXPECT_EQ(T::pieceRow(2, piece(0, 0, "C", 9)), "03:  C      (0,0)    9");
    EXPECT_EQ(T::pieceRow(2, piece(0, 0, "C", -1)), "03:  C      (0,0)    -1");
}

TEST_F(Forms, TexturePieceButtonsEditTheListInOrder)
{
    struct Case {
        const char* what;
        std::function<void(HeadlessSession&)> act;
        std::vector<std::string> names;
        int selected;
    };
    // Opening loads row 0 into the fields, so an unchanged Add appends a copy of A and selects the
    // new last row, 3.
    const Case cases[] = {
        {"add unchanged duplicates the first piece",
         [](HeadlessSession& s) { s.click(T::IDC_PIECE_ADD); },
         {"A", "B", "C", "A"},
         3},
        {"move up the first row does nothing",
         [](HeadlessSession& s) { s.click(T::IDC_PIECE_UP); },
         {"A", "B", "C"},
         0},
        {"move down the first row", [](HeadlessSession& s) { s.click(T::IDC_PIECE_DOWN); }, {"B", "A", "C"}, 1},
        {"move down the last row does nothing",
         [](HeadlessSession& s) {
             s.select(T::IDC_PIECE_LIST, 2);
             s.click(T::IDC_PIECE_DOWN);
         },
         {"A", "B", "C"},
         2},
        {"move up the last row",
         [](HeadlessSession& s) {
             s.select(T::IDC_PIECE_LIST, 2);
             s.click(T::IDC_PIECE_UP);
         },
         {"A", "C", "B"},
         1},
        {"delete the middle row",
         [](HeadlessSession& s) {
             s.select(T::IDC_PIECE_LIST, 1);
             s.click(T::IDC_PIECE_DELETE);
         },
         {"A", "C"},
         -1},
        {"modify writes the fields over the row",
         [](HeadlessSession& s) {
             s.select(T::IDC_PIECE_LIST, 1);
             s.type(T::IDC_PIECE_NAME, "Z");
             s.click(T::IDC_PIECE_MODIFY);
         },
         {"A", "Z", "C"},
         -1},
        // With nothing selected (after a delete) the buttons change nothing.
        {"buttons without a selection",
         [](HeadlessSession& s) {
             s.click(T::IDC_PIECE_DELETE); // row 0 goes, the list has no selection
             s.click(T::IDC_PIECE_DOWN);
             s.click(T::IDC_PIECE_UP);
             s.click(T::IDC_PIECE_MODIFY);
             s.click(T::IDC_PIECE_DELETE);
         },
         {"B", "C"},
         -1},
    };
    // Every case starts from A, B and C with flips 0, 1 and 2, and row 0 selected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rec = texture({piece(1, 1, "A", 0), piece(2, 2, "B", 1), piece(3, 3, "C", 2)});
        run("-tx", packetWith(rec), [&](HeadlessSession& s) {
            c.act(s);
            EXPECT_EQ(s.model().selection(T::IDC_PIECE_LIST), c.selected);
            // The list's row count must match the names stored by OK, so the list and the answered
            // record agree.
            EXPECT_EQ(s.model().items(T::IDC_PIECE_LIST).size(), c.names.size());
            s.pressOk();
        });
        EXPECT_EQ(pieceNames(recordOf<ipc::TextureRecord>(result)), c.names);
    }
}

TEST_F(Forms, TextureKindListsShowTheLabelOfTheValueAndAnswerTheValueOfTheLabel)
{
    struct Case {
        TextureType type;
        const char* typeShown;
        const char* typeChosen;
        TextureType typeAnswered;
        FlipMode flip;
        const char* flipShown;
        const char* flipChosen;
        FlipMode flipAnswered;
    };
    // Each case opens with one type and flip, expects their labels to be shown, then picks other
    // labels by text. Flip H shows "H", and flip N shows "None" in the list but "NO FLIP" in a
    // piece row.
    const Case cases[] = {
        {TextureType::PRIORITY, "Priority", "Normal", TextureType::NORMAL, FlipMode::H, "H", "VH", FlipMode::VH},
        {TextureType::TILED, "Tile", "Priority", TextureType::PRIORITY, FlipMode::N, "None", "V", FlipMode::V},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeShown);
        // The single piece carries the case's flip, so it is what the flip list shows at opening.
        auto rec = texture({piece(1, 2, "P", static_cast<int>(c.flip))});
        rec.type = static_cast<std::int32_t>(c.type);
        const int value = run("-tx", packetWith(rec), [&](HeadlessSession& s) {
            DialogModel& m = s.model();
            EXPECT_EQ(selectedLabel(m, T::IDC_TEXTURE_TYPE), c.typeShown);
            EXPECT_EQ(selectedLabel(m, T::IDC_PIECE_FLIP), c.flipShown);
            const int typeRow = rowOfLabel(m, T::IDC_TEXTURE_TYPE, c.typeChosen);
            const int flipRow = rowOfLabel(m, T::IDC_PIECE_FLIP, c.flipChosen);
            ASSERT_GE(typeRow, 0);
            ASSERT_GE(flipRow, 0);
            EXPECT_TRUE(s.select(T::IDC_TEXTURE_TYPE, typeRow));
            EXPECT_TRUE(s.select(T::IDC_PIECE_FLIP, flipRow));
            // Add appends a second piece with the chosen flip. The first piece keeps its original
            // flip, as the checks below confirm.
            s.click(T::IDC_PIECE_ADD);
            s.pressOk();
        });
        ASSERT_EQ(value, IDOK);
        auto r = recordOf<ipc::TextureRecord>(result);
        EXPECT_EQ(r.type, static_cast<std::int32_t>(c.typeAnswered));
        ASSERT_EQ(r.pieceCount, 2);
        EXPECT_EQ(r.pieces[0].flip, static_cast<std::int32_t>(c.flip));
        EXPECT_EQ(r.pieces[1].flip, static_cast<std::int32_t>(c.flipAnswered));
    }
}

TEST_F(Forms, TextureSelectingARowLoadsItAndAddAppendsTheFields)
{
    auto rec = texture({piece(1, 1, "A", 0), piece(-5, 9, "B", 3)});
    run("-tx", packetWith(rec), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        s.select(T::IDC_PIECE_LIST, 1);
        EXPECT_EQ(m.text(T::IDC_PIECE_NAME), "B");
        EXPECT_EQ(m.text(T::IDC_PIECE_X), "-5");
        EXPECT_EQ(m.text(T::IDC_PIECE_Y), "9");
        // Flip 3 selects row 3, so the flip list rows here follow the flip values.
        EXPECT_EQ(m.selection(T::IDC_PIECE_FLIP), 3);
        s.type(T::IDC_PIECE_X, "12");
        s.select(T::IDC_PIECE_FLIP, 2);
        s.type(T::IDC_PIECE_NAME, std::string(51, 'k')); // the longest the record holds
        s.click(T::IDC_PIECE_ADD);
        // After Add, focus returns to the piece list.
        EXPECT_EQ(m.focus(), T::IDC_PIECE_LIST);
        // A negative layer is accepted.
        s.type(T::IDC_LAYER, "-1");
        s.pressOk();
    });
    auto r = recordOf<ipc::TextureRecord>(result);
    // The title and idEditable are request-only and come back zeroed.
    EXPECT_STREQ(r.title, "");
    EXPECT_EQ(r.idEditable, 0);
    EXPECT_EQ(r.id, 31);
    EXPECT_EQ(r.baseY, 120);
    EXPECT_EQ(r.offsetY, 4);
    EXPECT_EQ(r.layer, -1);
    EXPECT_EQ(r.type, 1);
    EXPECT_EQ(r.tilesX, 5);
    ASSERT_EQ(r.pieceCount, 3);
    EXPECT_EQ(r.pieces[2].x, 12);
    EXPECT_EQ(r.pieces[2].y, 9);
    EXPECT_EQ(r.pieces[2].flip, 2);
    EXPECT_EQ(ipc::readText(r.pieces[2].name), std::string(51, 'k'));
    EXPECT_EQ(r.pieces[1].x, -5); // the source row is untouched
}

TEST_F(Forms, TexturePieceCountsAreClampedToTheRecord)
{
    struct Case {
        int count;
        size_t rows;
    };
    // Negative and zero counts give no rows. 50 and anything above give 50 rows, up to 1 << 30.
    for (const Case& c : {Case{-3, 0}, Case{0, 0}, Case{50, 50}, Case{51, 50}, Case{1 << 30, 50}}) {
        SCOPED_TRACE(c.count);
        auto rec = texture({});
        // All 50 slots are filled, so every clamped count finds a real piece to show.
        for (int i = 0; i < 50; ++i)
            rec.pieces[i] = piece(i, 0, "P", 0);
        rec.pieceCount = c.count;
        run("-tx", packetWith(rec), [&](HeadlessSession& s) {
            EXPECT_EQ(s.model().items(T::IDC_PIECE_LIST).size(), c.rows);
            s.type(T::IDC_PIECE_NAME, "P");
            s.click(T::IDC_PIECE_ADD); // refused at 50
            s.pressOk();
        });
        auto r = recordOf<ipc::TextureRecord>(result);
        // The answered count is the shown rows plus the one Add, capped at 50. For example, -3
        // shows 0 rows and Add makes 1; 51 shows 50 rows, Add is refused and 50 remains.
        EXPECT_EQ(r.pieceCount, static_cast<int>(std::min<size_t>(c.rows + 1, 50)));
    }
}

TEST_F(Forms, TextureIntegerCheckStopsTheHandlerAndKeepsTheFormOpen)
{
    auto rec = texture({piece(1, 1, "A", 0)});
    int value = run("-tx", packetWith(rec), [this](HeadlessSession& s) {
        // A bad Y makes Add stop before changing the list and moves focus to Y.
        s.type(T::IDC_PIECE_Y, "y");
        s.click(T::IDC_PIECE_ADD);
        EXPECT_EQ(s.model().items(T::IDC_PIECE_LIST).size(), 1u);
        EXPECT_EQ(s.model().focus(), T::IDC_PIECE_Y);
        s.pressOk();
        EXPECT_FALSE(s.ended());
        // Two messages: one from Add, one from the refused OK.
        EXPECT_EQ(ui.messages.shown.size(), 2u);
        s.type(T::IDC_PIECE_Y, "3");
        s.pressOk();
    });
    EXPECT_EQ(value, IDOK);
}

// ======================================================================
// Flags form

using F = CFlagsDialog;

// One trigger record. The bools become 0 or 1, and at most 10 conditions are copied while
// conditionCount takes the full vector size.
ipc::TriggerRecord trigger(int target, bool value, int mode, std::vector<std::pair<int, bool>> conditions)
{
    ipc::TriggerRecord t{};
    t.targetFlag = target;
    t.targetValue = value ? 1 : 0;
    t.mode = mode;
    t.conditionCount = static_cast<int>(conditions.size());
    for (size_t j = 0; j < conditions.size() && j < 10; ++j) {
        t.conditions[j].flag = conditions[j].first;
        t.conditions[j].value = conditions[j].second ? 1 : 0;
    }
    return t;
}

// Flags record with a title and an area file. At most 30 triggers are copied.
ipc::FlagsRecord flags(std::vector<ipc::TriggerRecord> triggers)
{
    ipc::FlagsRecord r{};
    ipc::writeText(r.title, "Edit Flags");
    ipc::writeText(r.areaFile, "101.lvl");
    r.triggerCount = static_cast<int>(triggers.size());
    for (size_t i = 0; i < triggers.size() && i < 30; ++i)
        r.triggers[i] = triggers[i];
    return r;
}

// Collects the page buttons that are disabled. The tests expect exactly one, the button of the
// page shown.
std::vector<int> disabledPageButtons(const DialogModel& m)
{
    std::vector<int> off;
    for (int id : {F::IDC_PAGE_1_25, F::IDC_PAGE_26_50, F::IDC_PAGE_51_75, F::IDC_PAGE_76_100})
        if (!m.enabled(id))
            off.push_back(id);
    return off;
}

TEST_F(Forms, FlagsPagesShowTheirCaptionsAndKeepTicksAcrossPages)
{
    auto rec = flags({});
    rec.flags[3] = 1;
    // Flag 80 arrives as 9 and must come back as 1.
    rec.flags[80] = 9; // any non-zero value is set
    int value = run("-f", packetWith(rec), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.title(), "Edit Flags");
        // checkBoxId(0) to checkBoxId(24) are the 25 boxes of one page. Their captions give the
        // 0-based flag number, while the page buttons read 1-based ranges.
        EXPECT_EQ(m.text(F::checkBoxId(0)), "Flag 0");
        EXPECT_EQ(m.text(F::checkBoxId(24)), "Flag 24");
        EXPECT_EQ(m.text(F::IDC_PAGE_1_25), "1-25");
        EXPECT_EQ(disabledPageButtons(m), std::vector<int>{F::IDC_PAGE_1_25});
        EXPECT_TRUE(m.checked(F::checkBoxId(3)));
        // click returns false because the button of the shown page is disabled.
        EXPECT_FALSE(s.click(F::IDC_PAGE_1_25)); // the shown page's button is off

        s.click(F::checkBoxId(5)); // flag 5 on
        s.click(F::checkBoxId(3)); // flag 3 off
        // Page "76-100" reuses the same 25 boxes for flags 75 to 99.
        s.click(F::IDC_PAGE_76_100);
        EXPECT_EQ(disabledPageButtons(m), std::vector<int>{F::IDC_PAGE_76_100});
        EXPECT_EQ(m.text(F::checkBoxId(0)), "Flag 75");
        EXPECT_EQ(m.text(F::checkBoxId(24)), "Flag 99");
        // Box 5 on this page is flag 80.
        EXPECT_TRUE(m.checked(F::checkBoxId(5))); // flag 80
        EXPECT_FALSE(m.checked(F::checkBoxId(3)));
        s.click(F::checkBoxId(24)); // flag 99 on

        s.click(F::IDC_PAGE_26_50);
        EXPECT_EQ(m.text(F::checkBoxId(0)), "Flag 25");
        // Box 5 on page "26-50" is flag 30, which was never set.
        EXPECT_FALSE(m.checked(F::checkBoxId(5)));
        s.click(F::IDC_PAGE_1_25);
        // The ticks made on the first page were kept while other pages were shown.
        EXPECT_TRUE(m.checked(F::checkBoxId(5)));
        EXPECT_FALSE(m.checked(F::checkBoxId(3)));
        s.click(F::IDC_PAGE_51_75);
        s.click(F::checkBoxId(0)); // flag 50 on, stored from the shown page
        s.pressOk();
    });
    ASSERT_EQ(value, IDOK);
    auto r = recordOf<ipc::FlagsRecord>(result);
    std::vector<int> set;
    for (int i = 0; i < 100; ++i) {
        // Every set flag is answered as 1.
        EXPECT_LE(r.flags[i], 1);
        if (r.flags[i])
            set.push_back(i);
    }
    // Flag 3 was cleared, and flags 5, 50 and 99 were ticked on different pages. Flag 80 came
    // through unchanged.
    EXPECT_EQ(set, (std::vector<int>{5, 50, 80, 99}));
    // The title and the area file are request-only and come back empty.
    EXPECT_STREQ(r.title, "");
    EXPECT_STREQ(r.areaFile, "");
    EXPECT_EQ(r.triggerCount, 0);
}

TEST_F(Forms, FlagsOpenWithTheFirstTriggerInTheWorkingControls)
{
    auto rec = flags({trigger(5, true, 1, {{3, true}, {12, false}}), trigger(40, false, 2, {{7, true}})});
    run("-f", packetWith(rec), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        // Each row is the target flag, padded to two digits, and T or F, then the mode name and
        // each condition as "(flag,T/F),". Mode 1 reads STRONG and mode 2 reads INVERSE.
        EXPECT_EQ(m.items(F::IDC_TRIGGER_LIST), (std::vector<std::string>{"[ 05, T ] <--- STRONG  : (03,T),(12,F),",
                                                                          "[ 40, F ] <--- INVERSE  : (07,T),"}));
        EXPECT_EQ(m.selection(F::IDC_TRIGGER_LIST), 0);
        EXPECT_EQ(m.focus(), F::IDC_TRIGGER_LIST);
        // The condition list shows the selected trigger's conditions. Its first row fills the
        // condition edits.
        EXPECT_EQ(m.items(F::IDC_CONDITION_LIST), (std::vector<std::string>{"03 : T", "12 : F"}));
        EXPECT_EQ(m.selection(F::IDC_CONDITION_LIST), 0);
        EXPECT_EQ(m.text(F::IDC_OUTPUT_FLAG), "5");
        // Row 0 of each state list is T.
        EXPECT_EQ(m.selection(F::IDC_OUTPUT_STATE), 0);
        EXPECT_EQ(m.selection(F::IDC_TRIGGER_TYPE), 1);
        EXPECT_EQ(m.items(F::IDC_TRIGGER_TYPE)[1], "STRONG (any false)");
        EXPECT_EQ(m.text(F::IDC_CONDITION_FLAG), "3");
        EXPECT_EQ(m.selection(F::IDC_CONDITION_STATE), 0);
        s.pressCancel();
    });
    // With no trigger: flag 0, "T", WEAK and empty lists.
    run("-f", packetWith(flags({})), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_TRUE(m.items(F::IDC_TRIGGER_LIST).empty());
        EXPECT_TRUE(m.items(F::IDC_CONDITION_LIST).empty());
        EXPECT_EQ(m.text(F::IDC_OUTPUT_FLAG), "0");
        EXPECT_EQ(m.selection(F::IDC_OUTPUT_STATE), 0);
        EXPECT_EQ(m.selection(F::IDC_TRIGGER_TYPE), 0);
        EXPECT_EQ(m.selection(F::IDC_CONDITION_STATE), 0);
        s.pressCancel();
    });
    // A first trigger without conditions gives flag 0 and "F".
    run("-f", packetWith(flags({trigger(9, true, 0, {})})), [](HeadlessSession& s) {
        EXPECT_EQ(s.model().text(F::IDC_CONDITION_FLAG), "0");
        EXPECT_EQ(s.model().selection(F::IDC_CONDITION_STATE), 1);
        s.pressCancel();
    });
}

TEST_F(Forms, FlagsSelectingATriggerWithoutConditionsKeepsTheConditionEdits)
{
    // Mode 9 lies outside the mode list; the second trigger has no conditions.
    auto rec = flags({trigger(5, true, 0, {{3, false}}), trigger(6, false, 9, {})});
    run("-f", packetWith(rec), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        // A mode without a label is printed as its number.
        EXPECT_EQ(m.items(F::IDC_TRIGGER_LIST)[1], "[ 06, F ] <--- 9  : ");
        s.type(F::IDC_CONDITION_FLAG, "44");
        s.select(F::IDC_TRIGGER_LIST, 1);
        EXPECT_TRUE(m.items(F::IDC_CONDITION_LIST).empty());
        // A trigger without conditions leaves the condition flag edit as typed ("44"), and the
        // state list shows F.
        EXPECT_EQ(m.text(F::IDC_CONDITION_FLAG), "44");
        EXPECT_EQ(m.selection(F::IDC_CONDITION_STATE), 1);
        EXPECT_EQ(m.text(F::IDC_OUTPUT_FLAG), "6");
        EXPECT_EQ(m.selection(F::IDC_OUTPUT_STATE), 1);
        // The mode list has no row for 9, so nothing is selected.
        EXPECT_EQ(m.selection(F::IDC_TRIGGER_TYPE), -1); // a mode outside the list
        s.select(F::IDC_TRIGGER_LIST, 0);
        // Selecting a trigger with conditions loads its first condition into the edits again.
        EXPECT_EQ(m.text(F::IDC_CONDITION_FLAG), "3");
        EXPECT_EQ(m.items(F::IDC_CONDITION_LIST), std::vector<std::string>{"03 : F"});
        s.pressOk();
    });
    auto r = recordOf<ipc::FlagsRecord>(result);
    ASSERT_EQ(r.triggerCount, 2);
    EXPECT_EQ(r.triggers[1].mode, 9); // kept as it came
    EXPECT_EQ(r.triggers[1].conditionCount, 0);
}

TEST_F(Forms, FlagsTriggerAndConditionButtons)
{
    using Rows = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(HeadlessSession&)> act;
        Rows triggers;
    };
    const Case cases[] = {
        {"add copies the current trigger with the output values",
         [](HeadlessSession& s) {
             // Add builds a new trigger from the output edits and the working condition list. Here
             // that list holds (3,T) plus the added (14,T); the condition state still shows T.
             s.type(F::IDC_OUTPUT_FLAG, "8");
             s.select(F::IDC_OUTPUT_STATE, 1);
             s.select(F::IDC_TRIGGER_TYPE, 2);
             s.type(F::IDC_CONDITION_FLAG, "14");
             s.click(F::IDC_CONDITION_ADD);
             s.click(F::IDC_TRIGGER_ADD);
             // The new trigger is selected.
             EXPECT_EQ(s.model().selection(F::IDC_TRIGGER_LIST), 1);
         },
         {"[ 05, T ] <--- WEAK  : (03,T),", "[ 08, F ] <--- INVERSE  : (03,T),(14,T),"}},
        {"add with an empty condition list adds nothing",
         [](HeadlessSession& s) {
             s.click(F::IDC_CONDITION_DELETE); // row 0 is selected at opening
             EXPECT_TRUE(s.model().items(F::IDC_CONDITION_LIST).empty());
             s.click(F::IDC_TRIGGER_ADD);
         },
         {"[ 05, T ] <--- WEAK  : (03,T),"}},
        {"modify after deleting every condition leaves the trigger",
         [](HeadlessSession& s) {
             // With the condition list empty, Modify is refused and the trigger list loses its
             // selection. The row stays as it was.
             s.click(F::IDC_CONDITION_DELETE);
             s.type(F::IDC_OUTPUT_FLAG, "77");
             s.click(F::IDC_TRIGGER_MODIFY);
             EXPECT_EQ(s.model().selection(F::IDC_TRIGGER_LIST), -1);
         },
         {"[ 05, T ] <--- WEAK  : (03,T),"}},
        {"modify replaces the selected trigger",
         [](HeadlessSession& s) {
             s.select(F::IDC_CONDITION_LIST, 0);
             // Condition Modify writes -2 and F over the selected condition.
             s.type(F::IDC_CONDITION_FLAG, "-2");
             s.select(F::IDC_CONDITION_STATE, 1);
             s.click(F::IDC_CONDITION_MODIFY);
             EXPECT_EQ(s.model().items(F::IDC_CONDITION_LIST), Rows{"-2 : F"});
             // 150 is taken as it stands, and the row shows it without padding.
             s.type(F::IDC_OUTPUT_FLAG, "150"); // any number is taken
             s.click(F::IDC_TRIGGER_MODIFY);
         },
         {"[ 150, T ] <--- WEAK  : (-2,F),"}},
        {"condition edits stay out of the triggers until add or modify",
         [](HeadlessSession& s) {
             // Each Add appends a copy of the working condition and selects it. The trigger list
             // still shows the opening row.
             s.click(F::IDC_CONDITION_ADD);
             s.click(F::IDC_CONDITION_ADD);
             EXPECT_EQ(s.model().items(F::IDC_CONDITION_LIST).size(), 3u);
             EXPECT_EQ(s.model().selection(F::IDC_CONDITION_LIST), 2);
         },
         {"[ 05, T ] <--- WEAK  : (03,T),"}},
        {"delete removes the selected trigger; without a selection nothing",
         [](HeadlessSession& s) {
             // The first Delete removes the selected trigger 0, leaving no selection. The second
             // Delete and the Modify then change nothing.
             s.click(F::IDC_TRIGGER_DELETE);
             s.click(F::IDC_TRIGGER_DELETE);
             s.click(F::IDC_TRIGGER_MODIFY);
             EXPECT_EQ(s.model().items(F::IDC_CONDITION_LIST).size(), 1u); // the working trigger stays
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from one WEAK trigger, 5/T, with condition (3,T).
        run("-f", packetWith(flags({trigger(5, true, 0, {{3, true}})})), [&](HeadlessSession& s) {
            c.act(s);
            EXPECT_EQ(s.model().items(F::IDC_TRIGGER_LIST), c.triggers);
            s.pressOk();
        });
        auto r = recordOf<ipc::FlagsRecord>(result);
        // The answered triggers are rendered again with triggerRow, so the stored record must read
        // exactly as the list showed.
        Rows stored;
        for (int t = 0; t < r.triggerCount; ++t) {
            TriggerItem item;
            for (int j = 0; j < r.triggers[t].conditionCount; ++j)
                item.conditions.push_back({r.triggers[t].conditions[j].flag, r.triggers[t].conditions[j].value != 0});
            item.targetFlag = r.triggers[t].targetFlag;
            item.targetValue = r.triggers[t].targetValue != 0;
            item.mode = static_cast<TriggerMode>(r.triggers[t].mode);
            stored.push_back(F::triggerRow(item));
        }
        EXPECT_EQ(stored, c.triggers);
    }
}

TEST_F(Forms, FlagsCountsAreClampedAndTheRecordsLimitsHold)
{
    // 30 triggers of 10 conditions each arrive with counts far beyond.
    auto rec = flags({});
    // 1000 is clamped to the 30 triggers the record holds.
    rec.triggerCount = 1000;
    for (int t = 0; t < 30; ++t) {
        rec.triggers[t] = trigger(t, true, 0, {});
        // Trigger 0 claims 99 conditions, which is clamped to 10. The other triggers claim -5,
        // which is clamped to 0.
        rec.triggers[t].conditionCount = t == 0 ? 99 : -5;
    }
    // The tenth condition gets a distinct flag, showing that row 9 is read. Its value stays 0 and
    // reads F.
    rec.triggers[0].conditions[9].flag = 42;
    run("-f", packetWith(rec), [](HeadlessSession& s) {
        DialogModel& m = s.model();
        EXPECT_EQ(m.items(F::IDC_TRIGGER_LIST).size(), 30u);
        EXPECT_EQ(m.items(F::IDC_CONDITION_LIST).size(), 10u);
        EXPECT_EQ(m.items(F::IDC_CONDITION_LIST)[9], "42 : F");
        // The condition list is already full at 10, so Add changes nothing.
        s.click(F::IDC_CONDITION_ADD); // an eleventh condition is refused
        EXPECT_EQ(m.items(F::IDC_CONDITION_LIST).size(), 10u);
        s.click(F::IDC_TRIGGER_ADD); // a thirty-first trigger is refused
        EXPECT_EQ(m.items(F::IDC_TRIGGER_LIST).size(), 30u);
        s.pressOk();
    });
    auto r = recordOf<ipc::FlagsRecord>(result);
    EXPECT_EQ(r.triggerCount, 30);
    EXPECT_EQ(r.triggers[0].conditionCount, 10);
    // Negative condition counts are answered as 0.
    EXPECT_EQ(r.triggers[1].conditionCount, 0);
    EXPECT_EQ(r.triggers[29].targetFlag, 29);
    // The payload past the record must be zero.
    for (size_t i = sizeof(ipc::FlagsRecord); i < ipc::IPC_PAYLOAD_SIZE; ++i)
        ASSERT_EQ(result.payload[i], 0) << i;

    // A negative trigger count opens an empty list and is answered as 0.
    rec.triggerCount = -1;
    run("-f", packetWith(rec), [](HeadlessSession& s) {
        EXPECT_TRUE(s.model().items(F::IDC_TRIGGER_LIST).empty());
        s.pressOk();
    });
    EXPECT_EQ(recordOf<ipc::FlagsRecord>(result).triggerCount, 0);
}

TEST_F(Forms, FlagsIntegerCheckStopsTheHandlerAndKeepsTheFormOpen)
{
    int value = run("-f", packetWith(flags({trigger(5, true, 0, {{3, true}})})), [this](HeadlessSession& s) {
        DialogModel& m = s.model();
        // A bad condition flag stops Add and moves focus to the edit.
        s.type(F::IDC_CONDITION_FLAG, "x1");
        s.click(F::IDC_CONDITION_ADD);
        EXPECT_EQ(m.items(F::IDC_CONDITION_LIST).size(), 1u);
        EXPECT_EQ(m.focus(), F::IDC_CONDITION_FLAG);
        // A page change is refused while the bad edit stands. The first page stays shown and its
        // button stays disabled.
        s.click(F::IDC_PAGE_26_50); // the page stays
        EXPECT_EQ(m.text(F::checkBoxId(0)), "Flag 0");
        EXPECT_EQ(disabledPageButtons(m), std::vector<int>{F::IDC_PAGE_1_25});
        s.pressOk();
        EXPECT_FALSE(s.ended());
        // Three messages: from Add, the page button and the refused OK.
        EXPECT_EQ(ui.messages.shown.size(), 3u);
        s.type(F::IDC_CONDITION_FLAG, "1");
        // An empty output flag is also refused by OK, and focus moves to it.
        s.type(F::IDC_OUTPUT_FLAG, "");
        s.pressOk();
        EXPECT_FALSE(s.ended());
        EXPECT_EQ(m.focus(), F::IDC_OUTPUT_FLAG);
        s.type(F::IDC_OUTPUT_FLAG, "2");
        s.pressOk();
    });
    EXPECT_EQ(value, IDOK);
}

} // namespace
