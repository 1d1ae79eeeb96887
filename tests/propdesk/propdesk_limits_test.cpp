// The texture and flags forms at the record's limits: Add is disabled while
// the list holds as many entries as the record can carry (50 texture pieces,
// 30 triggers, 10 conditions in a trigger), so a press that could not add is
// never silently ignored, and it is enabled again as soon as there is room.
#include "platform/dialog_headless.h"
#include "propdesk/flags_dialog.h"
#include "propdesk/propdesk_app.h"
#include "propdesk/texture_dialog.h"

#include <gtest/gtest.h>

#include "support/packet_records.h"
#include "support/propdesk_form_test.h"

using namespace platform;

namespace {

using T = CTextureDialog;
using F = CFlagsDialog;

ipc::TextureRecord textureWith(int pieces)
{
    ipc::TextureRecord r{};
    ipc::writeText(r.title, "Edit Texture");
    r.pieceCount = pieces;
    for (int i = 0; i < pieces; ++i) {
        ipc::writeText(r.pieces[i].name, "PIECE_" + std::to_string(i));
        r.pieces[i].x = i;
    }
    return r;
}

ipc::FlagsRecord flagsWith(int triggers, int conditionsInFirst)
{
    ipc::FlagsRecord r{};
    ipc::writeText(r.title, "Edit Flags and Triggers");
    r.triggerCount = triggers;
    for (int t = 0; t < triggers; ++t) {
        ipc::TriggerRecord& tr = r.triggers[t];
        tr.conditionCount = t == 0 ? conditionsInFirst : 1;
        for (int c = 0; c < tr.conditionCount; ++c)
            tr.conditions[c].flag = c + 1;
        tr.targetFlag = 50 + t % 40;
        tr.targetValue = 1;
    }
    return r;
}

class FormLimits : public PropdeskFormTest {};

} // namespace

TEST_F(FormLimits, TextureAddIsDisabledAtFiftyPieces)
{
    struct Case {
        int pieces;
        bool addEnabled;
    };
    for (const Case& c : {Case{0, true}, Case{49, true}, Case{50, false}}) {
        SCOPED_TRACE(c.pieces);
        EXPECT_EQ(run("-tx", packetWith(textureWith(c.pieces)),
                      [&](HeadlessSession& s) {
                          EXPECT_EQ(s.model().enabled(T::IDC_PIECE_ADD), c.addEnabled);
                          s.pressCancel();
                      }),
                  IDCANCEL);
    }

    // Filling the last place disables Add; deleting a piece enables it again.
    EXPECT_EQ(run("-tx", packetWith(textureWith(49)),
                  [](HeadlessSession& s) {
                      ASSERT_TRUE(s.click(T::IDC_PIECE_ADD));
                      EXPECT_EQ(s.model().items(T::IDC_PIECE_LIST).size(), 50u);
                      EXPECT_FALSE(s.model().enabled(T::IDC_PIECE_ADD));
                      EXPECT_FALSE(s.click(T::IDC_PIECE_ADD)) << "a disabled Add can be pressed";
                      ASSERT_TRUE(s.select(T::IDC_PIECE_LIST, 3));
                      ASSERT_TRUE(s.click(T::IDC_PIECE_DELETE));
                      EXPECT_TRUE(s.model().enabled(T::IDC_PIECE_ADD));
                      ASSERT_TRUE(s.click(T::IDC_PIECE_ADD));
                      EXPECT_FALSE(s.model().enabled(T::IDC_PIECE_ADD));
                      s.pressOk();
                  }),
              IDOK);
    EXPECT_EQ(recordOf<ipc::TextureRecord>(result).pieceCount, 50);
}

TEST_F(FormLimits, TriggerAddIsDisabledAtThirtyTriggers)
{
    EXPECT_EQ(run("-f", packetWith(flagsWith(30, 1)),
                  [](HeadlessSession& s) {
                      EXPECT_FALSE(s.model().enabled(F::IDC_TRIGGER_ADD));
                      ASSERT_TRUE(s.select(F::IDC_TRIGGER_LIST, 0));
                      ASSERT_TRUE(s.click(F::IDC_TRIGGER_DELETE));
                      EXPECT_TRUE(s.model().enabled(F::IDC_TRIGGER_ADD));
                      ASSERT_TRUE(s.click(F::IDC_TRIGGER_ADD));
                      EXPECT_EQ(s.model().items(F::IDC_TRIGGER_LIST).size(), 30u);
                      EXPECT_FALSE(s.model().enabled(F::IDC_TRIGGER_ADD));
                      s.pressOk();
                  }),
              IDOK);
    EXPECT_EQ(recordOf<ipc::FlagsRecord>(result).triggerCount, 30);

    EXPECT_EQ(run("-f", packetWith(flagsWith(29, 1)),
                  [](HeadlessSession& s) {
                      EXPECT_TRUE(s.model().enabled(F::IDC_TRIGGER_ADD));
                      s.pressCancel();
                  }),
              IDCANCEL);
}

TEST_F(FormLimits, ConditionAddIsDisabledAtTenConditions)
{
    // The first trigger, shown at the start, has nine conditions: one more
    // fills it.
    EXPECT_EQ(run("-f", packetWith(flagsWith(2, 9)),
                  [](HeadlessSession& s) {
                      EXPECT_TRUE(s.model().enabled(F::IDC_CONDITION_ADD));
                      ASSERT_TRUE(s.type(F::IDC_CONDITION_FLAG, "77"));
                      ASSERT_TRUE(s.click(F::IDC_CONDITION_ADD));
                      EXPECT_EQ(s.model().items(F::IDC_CONDITION_LIST).size(), 10u);
                      EXPECT_FALSE(s.model().enabled(F::IDC_CONDITION_ADD));
                      // Another trigger (one condition) has room again.
                      ASSERT_TRUE(s.select(F::IDC_TRIGGER_LIST, 1));
                      EXPECT_TRUE(s.model().enabled(F::IDC_CONDITION_ADD));
                      // Back to the first: as it was stored, nine conditions.
                      ASSERT_TRUE(s.select(F::IDC_TRIGGER_LIST, 0));
                      EXPECT_TRUE(s.model().enabled(F::IDC_CONDITION_ADD));
                      s.pressCancel();
                  }),
              IDCANCEL);

    // A trigger that arrives full opens with Add disabled; deleting one of
    // its conditions enables it.
    EXPECT_EQ(run("-f", packetWith(flagsWith(1, 10)),
                  [](HeadlessSession& s) {
                      EXPECT_FALSE(s.model().enabled(F::IDC_CONDITION_ADD));
                      ASSERT_TRUE(s.select(F::IDC_CONDITION_LIST, 4));
                      ASSERT_TRUE(s.click(F::IDC_CONDITION_DELETE));
                      EXPECT_TRUE(s.model().enabled(F::IDC_CONDITION_ADD));
                      s.pressCancel();
                  }),
              IDCANCEL);
}
