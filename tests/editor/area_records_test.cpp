// The flags-and-triggers record and the dialogue record: both directions,
// the clamps at the records' limits, and the exchanges with a stand-in form.

#include <gtest/gtest.h>

#include <allegro.h>

#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "editor/area_records.h"
#include "editor/editor_mode.h"
#include "runtime/core/input.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/scene/scene.h"
#include "runtime/core/flag_manager.h"
#include "runtime/core/trigger.h"
#include "support/editor_forms.h"

namespace {

// Answers the flags and dialogue forms with OK or Cancel after letting the
// test change the record, as the user would in the form.
class FakeForms : public NoForms {
public:
    // Keeps a copy of the record as the editor sent it before the test's edit, so tests can check
    // the title and area file that the exchange filled in.
    bool editFlagsAndTriggers(ipc::FlagsRecord& record) override
    {
        sentFlags = record;
        if (editFlags)
            editFlags(record);
        // The record is edited even on Cancel, so the Cancel tests show that the editor ignores
        // what came back.
        return ok;
    }
    // Same as for the flags form: copy what was sent, let the test edit it, then answer with ok.
    bool editDialogue(ipc::DialogueRecord& record) override
    {
        sentDialogue = record;
        if (editText)
            editText(record);
        return ok;
    }

    bool ok = true;
    std::function<void(ipc::FlagsRecord&)> editFlags;
    std::function<void(ipc::DialogueRecord&)> editText;
    ipc::FlagsRecord sentFlags{};
    ipc::DialogueRecord sentDialogue{};
};

// A trigger as plain values, so that expected and actual trigger lists compare with ==.
struct TriggerShape {
    int32_t target;
    bool value;
    TriggerMode mode;
    std::vector<std::pair<int32_t, bool>> conditions;
};

class AreaRecordsTest : public ::testing::Test {
protected:
    // Builds a headless scene, input, the flag manager and the dialogue panel, then registers the
    // fake forms; TearDown undoes these in reverse order.
    void SetUp() override
    {
        Scene* scene = Scene::createHeadless();
        ASSERT_NE(scene, nullptr);
        scene->setPalette(default_palette);
        ASSERT_NE(Input::create(), nullptr);
        flags = FlagManager::create();
        ASSERT_NE(flags, nullptr);
        panel = DialoguePanel::create();
        ASSERT_NE(panel, nullptr);
        setEditorForms(&forms);
    }
    void TearDown() override
    {
        setEditorForms(nullptr);
        DialoguePanel::destroy();
        FlagManager::destroy();
        Input::destroy();
        Scene::destroy();
    }

    // The flag manager receives the new trigger; this fixture never deletes it.
    void addTrigger(const TriggerShape& shape)
    {
        Trigger* t = new Trigger(shape.target, shape.value, shape.mode);
        for (const auto& c : shape.conditions) {
            TriggerCondition cond;
            cond.flag = c.first;
            cond.value = c.second;
            t->conditions.push_back(cond);
        }
        flags->addTrigger(t);
    }

    // Reads the triggers back in the manager's order, so the comparisons also catch reordering.
    std::vector<TriggerShape> triggerShapes() const
    {
        std::vector<TriggerShape> out;
        for (const Trigger* t : flags->triggers) {
            TriggerShape s{t->targetFlag, t->targetValue, t->mode, {}};
            for (const TriggerCondition& c : t->conditions)
                s.conditions.push_back({c.flag, c.value});
            out.push_back(s);
        }
        return out;
    }

    std::vector<std::vector<std::string>> pages() const
    {
        std::vector<std::vector<std::string>> out;
        for (const DialoguePage* p : panel->pages)
            out.push_back(p->lines);
        return out;
    }

    FlagManager* flags = nullptr;
    DialoguePanel* panel = nullptr;
    FakeForms forms;
};

// Conditions compare as ordered vectors, so a reordered or shortened condition list counts as a
// difference.
bool operator==(const TriggerShape& a, const TriggerShape& b)
{
    return a.target == b.target && a.value == b.value && a.mode == b.mode && a.conditions == b.conditions;
}

// ---------------------------------------------------------------- flags

TEST_F(AreaRecordsTest, FlagsRecordCarriesInitialFlagsAndTriggersInOrder)
{
    for (int i = 0; i < FLAG_COUNT; ++i) {
        // Every third flag starts set, and the current flags are the opposite, which shows that
        // only initial flags go into the record.
        flags->initialFlags[i] = (i % 3) == 0;
        flags->flags[i] = !flags->initialFlags[i]; // the current flags play no part
    }
    const std::vector<TriggerShape> shapes = {
        {12, true, TriggerMode::STRONG, {{1, true}, {2, false}}},
        {-1, false, TriggerMode::INVERSE, {}}, // "no flag" is carried as it is
        {40, true, TriggerMode::WEAK, {{150, true}}},
    };
    for (const TriggerShape& s : shapes)
        addTrigger(s);

    ipc::FlagsRecord record;
    // A nonzero fill, so any byte that makeFlagsRecord fails to write stays visible in the checks
    // below.
    std::memset(&record, 0xAB, sizeof record);
    makeFlagsRecord(record);
    for (int i = 0; i < FLAG_COUNT; ++i)
        EXPECT_EQ(record.flags[i], (i % 3) == 0 ? 1 : 0) << i;
    ASSERT_EQ(record.triggerCount, 3);
    EXPECT_EQ(record.triggers[0].targetFlag, 12);
    EXPECT_EQ(record.triggers[0].targetValue, 1);
    EXPECT_EQ(record.triggers[0].mode, static_cast<int32_t>(TriggerMode::STRONG));
    EXPECT_EQ(record.triggers[0].conditionCount, 2);
    EXPECT_EQ(record.triggers[0].conditions[1].flag, 2);
    EXPECT_EQ(record.triggers[0].conditions[1].value, 0);
    EXPECT_EQ(record.triggers[2].conditions[0].flag, 150);
    // Everything past what was filled is zero, titles included.
    EXPECT_EQ(ipc::readText(record.title), "");
    EXPECT_EQ(ipc::readText(record.areaFile), "");
    ipc::FlagsRecord zero{};
    // Trigger slots 3 up to MAX_TRIGGERS-1 must match a zeroed record byte for byte.
    EXPECT_EQ(std::memcmp(&record.triggers[3], &zero.triggers[3], sizeof(ipc::TriggerRecord) * (ipc::MAX_TRIGGERS - 3)),
              0);

    // Back unchanged: the same triggers in the same order, once each.
    applyFlagsRecord(record);
    EXPECT_TRUE(triggerShapes() == shapes);
    for (int i = 0; i < FLAG_COUNT; ++i) {
        EXPECT_EQ(flags->initialFlags[i], (i % 3) == 0) << i;
        // Applying the record leaves the current flags at their opposite values.
        EXPECT_EQ(flags->flags[i], (i % 3) != 0) << i;
    }
}

TEST_F(AreaRecordsTest, ChangedFlagTakesEffectAtTheNextRestore)
{
    flags->initialFlags[5] = true;
    flags->flags[5] = true;
    forms.editFlags = [](ipc::FlagsRecord& r) { r.flags[5] = 0; };
    // Returns true on OK; the area file name passed in goes out in the record.
    EXPECT_TRUE(editFlagsExchange("101.lvl"));
    EXPECT_EQ(ipc::readText(forms.sentFlags.title), "Edit Flags and Triggers");
    EXPECT_EQ(ipc::readText(forms.sentFlags.areaFile), "101.lvl");
    EXPECT_FALSE(flags->initialFlags[5]);
    // The edit changes only the initial flag; the current flag changes only when restoreFlags
    // runs.
    EXPECT_TRUE(flags->flags[5]);
    flags->restoreFlags();
    EXPECT_FALSE(flags->flags[5]);
}

TEST_F(AreaRecordsTest, AnAreaWithoutTriggersStaysWithout)
{
    EXPECT_TRUE(editFlagsExchange("a.lvl"));
    EXPECT_EQ(forms.sentFlags.triggerCount, 0);
    EXPECT_TRUE(flags->triggers.empty());
}

TEST_F(AreaRecordsTest, CancelLeavesFlagsAndTriggersAsTheyWere)
{
    addTrigger({7, true, TriggerMode::WEAK, {{1, true}}});
    // The same Trigger pointer must survive a Cancel, so the triggers are not rebuilt.
    const Trigger* kept = flags->triggers[0];
    flags->initialFlags[3] = true;
    forms.ok = false;
    forms.editFlags = [](ipc::FlagsRecord& r) {
        r.flags[3] = 0;
        r.triggerCount = 0;
    };
    EXPECT_FALSE(editFlagsExchange("a.lvl"));
    EXPECT_TRUE(flags->initialFlags[3]);
    ASSERT_EQ(flags->triggers.size(), 1u);
    EXPECT_EQ(flags->triggers[0], kept);
}

TEST_F(AreaRecordsTest, MoreTriggersOrConditionsThanTheRecordHoldsAreLeftOut)
{
    // There are five triggers beyond the record's limit, and trigger 0 has three conditions more
    // than a record slot holds.
    for (int k = 0; k < ipc::MAX_TRIGGERS + 5; ++k) {
        TriggerShape s{k, true, TriggerMode::WEAK, {}};
        for (int j = 0; j < (k == 0 ? ipc::MAX_CONDITIONS + 3 : 1); ++j)
            s.conditions.push_back({j, true});
        addTrigger(s);
    }
    ipc::FlagsRecord record;
    makeFlagsRecord(record);
    EXPECT_EQ(record.triggerCount, ipc::MAX_TRIGGERS);
    EXPECT_EQ(record.triggers[0].conditionCount, ipc::MAX_CONDITIONS);
    // The last slot holds trigger MAX_TRIGGERS-1, so the first triggers are kept and the extras
    // are cut from the end.
    EXPECT_EQ(record.triggers[ipc::MAX_TRIGGERS - 1].targetFlag, ipc::MAX_TRIGGERS - 1);
}

TEST_F(AreaRecordsTest, WhatDidNotFitTheRecordSurvivesAnEdit)
{
    // 35 triggers; the first has 13 conditions, the 31st 12.
    for (int k = 0; k < ipc::MAX_TRIGGERS + 5; ++k) {
        TriggerShape s{k + 10, k % 2 == 0, TriggerMode::STRONG, {}};
        // Index MAX_TRIGGERS is the first trigger past the record, and its 12 conditions also
        // exceed the per-trigger limit, so the checks show hidden triggers keep all of their
        // conditions.
        const int conditions = k == 0 ? ipc::MAX_CONDITIONS + 3 : (k == ipc::MAX_TRIGGERS ? 12 : 1);
        for (int j = 0; j < conditions; ++j)
            s.conditions.push_back({j, j % 3 != 0});
        addTrigger(s);
    }
    const std::vector<TriggerShape> before = triggerShapes();

    // OK without a change keeps every trigger and condition, in order.
    EXPECT_TRUE(editFlagsExchange("a.lvl"));
    // With no change, the hidden conditions of trigger 0 and the five hidden triggers all come
    // back in place.
    EXPECT_EQ(triggerShapes(), before);

    // An edit of the triggers shown keeps the hidden conditions on the trigger
    // that still sets its flag, and the later triggers after the answered ones.
    forms.editFlags = [](ipc::FlagsRecord& r) {
        r.triggers[0].mode = static_cast<int32_t>(TriggerMode::WEAK);
        r.triggers[1].targetFlag = 99; // another flag: no hidden conditions were there anyway
        r.triggerCount = 2;
    };
    EXPECT_TRUE(editFlagsExchange("a.lvl"));
    // Expected: answered trigger 0 with all 13 of its conditions and mode now weak, then trigger 1
    // aimed at flag 99, then the five hidden triggers; triggers 2 to 29 are gone because the count
    // was cut to 2.
    std::vector<TriggerShape> want = {before[0], before[1]};
    want[0].mode = TriggerMode::WEAK;
    want[1].target = 99;
    want.insert(want.end(), before.begin() + ipc::MAX_TRIGGERS, before.end());
    EXPECT_EQ(triggerShapes(), want);
}

TEST_F(AreaRecordsTest, DamagedCountsAreClampedToTheRecord)
{
    struct Case {
        int32_t triggerCount, conditionCount;
        size_t triggers, conditions;
    };
    // Example row {2, -7, 2, 0}: two triggers, and the negative condition count gives none;
    // {INT_MAX, INT_MIN} gives a full record of triggers with no conditions.
    const Case cases[] = {
        {-1, 3, 0, 0},
        {0, 3, 0, 0},
        {2, -7, 2, 0},
        {2, ipc::MAX_CONDITIONS + 1, 2, ipc::MAX_CONDITIONS},
        {ipc::MAX_TRIGGERS, 1, ipc::MAX_TRIGGERS, 1},
        {ipc::MAX_TRIGGERS + 1, 1, ipc::MAX_TRIGGERS, 1},
        {INT_MAX, INT_MIN, ipc::MAX_TRIGGERS, 0},
    };
    for (const Case& c : cases) {
        ipc::FlagsRecord record{};
        for (ipc::TriggerRecord& t : record.triggers) {
            // Every slot gets the same condition count and target 9, so each trigger that is read
            // back shows the clamped count.
            t.conditionCount = c.conditionCount;
            t.targetFlag = 9;
        }
        record.triggerCount = c.triggerCount;
        // Each case expects exactly its own count, so applying a record replaces the triggers left
        // by the previous case instead of adding to them.
        applyFlagsRecord(record);
        ASSERT_EQ(flags->triggers.size(), c.triggers) << c.triggerCount;
        for (const Trigger* t : flags->triggers) {
            EXPECT_EQ(t->targetFlag, 9);
            EXPECT_EQ(t->conditions.size(), c.conditions) << c.conditionCount;
        }
    }
}

TEST_F(AreaRecordsTest, ModeNumbersThatNameNoModeReadAsWeak)
{
    // Mode 0 is weak, 1 strong and 2 inverse; any other number, negative ones included, reads as
    // weak.
    const std::pair<int32_t, TriggerMode> cases[] = {
        {0, TriggerMode::WEAK}, {1, TriggerMode::STRONG}, {2, TriggerMode::INVERSE},
        {3, TriggerMode::WEAK}, {-1, TriggerMode::WEAK},  {INT_MIN, TriggerMode::WEAK},
    };
    ipc::FlagsRecord record{};
    record.triggerCount = static_cast<int32_t>(std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k)
        record.triggers[k].mode = cases[k].first;
    applyFlagsRecord(record);
    ASSERT_EQ(flags->triggers.size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(flags->triggers[k]->mode, cases[k].second) << cases[k].first;
}

// ---------------------------------------------------------------- dialogue

TEST_F(AreaRecordsTest, DialogueGoesOutWithCrLfAndComesBackAsTheSamePages)
{
    // Pages end at ';'.
    panel->parse("first line;second one;");
    panel->disabled = true;
    ipc::DialogueRecord record;
    // A nonzero fill, so the loop below can show that the unused part of the text field is written
    // as zero.
    std::memset(&record, 0xAB, sizeof record);
    makeDialogueRecord(record);
    EXPECT_EQ(record.disabled, 1);
    // The dialogue record goes out with the same title as the flags form.
    EXPECT_EQ(ipc::readText(record.title), "Edit Flags and Triggers");
    // Each ';' is followed by CR LF in the text sent to the form.
    EXPECT_EQ(ipc::readText(record.text), "first line;\r\nsecond one;\r\n");
    // The rest of the text field is zero.
    const std::size_t used = std::strlen("first line;\r\nsecond one;\r\n");
    for (std::size_t i = used; i < sizeof record.text; ++i)
        ASSERT_EQ(record.text[i], 0) << i;

    const auto before = pages();
    // The form appends a ';' to what it returns.
    forms.editText = [](ipc::DialogueRecord& r) {
        // Returns "first line;\r\nsecond one;\r\n;"; the lone trailing ';' must not add a page.
        ipc::writeText(r.text, ipc::readText(r.text) + ";");
        r.disabled = 0;
    };
    EXPECT_TRUE(editDialogueExchange());
    EXPECT_EQ(pages(), before);
    EXPECT_FALSE(panel->disabled);
}

TEST_F(AreaRecordsTest, DialogueCancelLeavesThePanelAlone)
{
    panel->parse("keep me;");
    panel->disabled = false;
    // The same page pointer must survive a Cancel, so the panel is not reparsed.
    const DialoguePage* page = panel->pages.at(0);
    forms.ok = false;
    forms.editText = [](ipc::DialogueRecord& r) {
        ipc::writeText(r.text, "other;");
        r.disabled = 1;
    };
    EXPECT_FALSE(editDialogueExchange());
    // The disabled byte that is sent mirrors the panel: 0 here.
    EXPECT_EQ(forms.sentDialogue.disabled, 0);
    ASSERT_EQ(panel->pages.size(), 1u);
    EXPECT_EQ(panel->pages[0], page);
    EXPECT_FALSE(panel->disabled);
}

TEST_F(AreaRecordsTest, LongScriptIsCutAtAPageEndLeavingRoomForTheFormsSemicolon)
{
    // Pages of 10 characters plus ";\r\n": 13 each. 300 pages make 3900.
    std::string script;
    // "page" plus six letters makes 10 characters, or 13 once sent with ";\r\n".
    for (int i = 0; i < 300; ++i)
        script += "page" + std::string(6, static_cast<char>('a' + i % 26)) + ";";
    panel->parse(script);
    ipc::DialogueRecord record;
    makeDialogueRecord(record);
    const std::string text = ipc::readText(record.text);
    // At least two bytes of the field stay free, so the form's ';' and an ending zero still fit.
    EXPECT_LE(text.size(), sizeof record.text - 2);
    // A length that is a multiple of 13 means the text is cut only at a page end.
    EXPECT_EQ(text.size() % 13, 0u);
    EXPECT_EQ(text.substr(text.size() - 3), ";\r\n");
    // 230 pages make 2990 characters; one more page would make 3003, more than the field allows.
    EXPECT_EQ(text.size(), 230u * 13);

    // A single page too long for the field goes out empty rather than cut.
    panel->parse(std::string(3500, 'x') + ";");
    makeDialogueRecord(record);
    ASSERT_EQ(panel->pages.size(), 1u);
    // The CR LF text of the single page is longer than the field allows, so nothing of it is sent.
    ASSERT_GT(panel->toText(true).size(), sizeof record.text - 2);
    EXPECT_EQ(ipc::readText(record.text), "");
}

TEST_F(AreaRecordsTest, PagesThatDidNotFitTheRecordSurviveAnEdit)
{
    struct Case {
        const char* what;
        std::string script;
        std::string answer;                  // what the form returns, ';' appended
        std::vector<std::string> firstLines; // first line of each page afterwards
    };
    std::string many;
    std::vector<std::string> manyAfter = {"changed"};
    for (int i = 0; i < 300; ++i) {
        // "pg" plus eight digits is 10 characters, 13 with ";\r\n", so as in the test above, pages
        // 0 to 229 go out and 230 to 299 stay behind.
        const std::string word = "pg" + std::to_string(10000000 + i); // 13 with ";\r\n"
        many += word + ";";
        // Expected afterwards: the answer's one page, followed by the 70 pages that were not sent.
        if (i >= 230)
            manyAfter.push_back(word);
    }
    const std::string huge(3500, 'x');
    const Case cases[] = {
        // 230 pages of 13 characters go out; the form gives back one page.
        {"many pages", many, "changed;\r\n;", manyAfter},
        // A first page longer than the field goes out empty and is kept.
        {"one huge page", "short;" + huge + ";", "short;\r\n;", {"short", ""}},
        // Everything fits: the answer replaces every page.
        {"all fit", "a;b;", "c;", {"c"}},
    };
    for (const Case& c : cases) {
        // Each case parses its own script, so no case sees pages from the one before.
        panel->parse(c.script);
        const std::string before = panel->toText(true);
        std::string sent;
        // Captures the text that was sent and answers in its place with the case's reply.
        forms.editText = [&](ipc::DialogueRecord& r) {
            sent = ipc::readText(r.text);
            ipc::writeText(r.text, c.answer);
        };
        ASSERT_TRUE(editDialogueExchange()) << c.what;
        EXPECT_LE(sent.size(), sizeof forms.sentDialogue.text - 2) << c.what;
        // What was sent must be a leading part of the full text, ending at a page end.
        EXPECT_EQ(before.compare(0, sent.size(), sent), 0) << c.what; // a prefix, cut at a page end
        ASSERT_EQ(panel->pages.size(), c.firstLines.size()) << c.what;
        for (std::size_t p = 0; p < c.firstLines.size(); ++p) {
            ASSERT_FALSE(panel->pages[p]->lines.empty()) << c.what << " page " << p;
            // An empty expected first line only requires the page to have lines; that is how the
            // huge page, sent as nothing, is checked.
            if (!c.firstLines[p].empty()) {
                EXPECT_EQ(panel->pages[p]->lines[0], c.firstLines[p]) << c.what << " page " << p;
            }
        }
        // What was not sent comes back word for word.
        const std::string after = panel->toText(true);
        const std::string rest = before.substr(sent.size());
        // The part that was not sent must end the text after the edit, word for word.
        EXPECT_EQ(after.compare(after.size() - rest.size(), rest.size(), rest), 0) << c.what;
    }
}

} // namespace
