/*
 * Runs the flags-and-triggers form. loadFromPacket copies the record's flags into flagValues and
 * its triggers into triggerItems, and seeds the working fields from the first trigger. The form
 * shows one 25-flag page at a time in checkValues, which showPage writes back into flagValues
 * before it switches pages. Triggers are edited through currentTrigger: the condition buttons
 * change only its conditions, and Add or Modify copy it into triggerItems. storeToPacket lays the
 * shown page over flagValues and writes the flags and the triggers, cut to the record's limits.
 */
#include "propdesk/flags_dialog.h"

#include "propdesk/enum_labels.h"

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

const char* truthText(bool value) { return value ? "T" : "F"; }
// Row of a value in the T/F drop lists, whose rows are "T" then "F": true gives 0 and false gives
// 1.
int truthPosition(bool value) { return value ? 0 : 1; }

std::string modeText(TriggerMode mode)
{
    switch (mode) {
    case TriggerMode::WEAK: return "WEAK";
    case TriggerMode::STRONG: return "STRONG";
    case TriggerMode::INVERSE: return "INVERSE";
    }
    // A mode outside the three, such as one cast unchecked from a record, is shown as its number,
    // so a mode of -1 reads "-1".
    return std::to_string(static_cast<int>(mode));
}

// Labels of the trigger-type list. rowOf and valueOfRow map between a row and a TriggerMode, so
// the list's order need not follow the enum's values.
const EnumLabel<TriggerMode> kTriggerTypes[] = {{TriggerMode::WEAK, "WEAK"},
                                                {TriggerMode::STRONG, "STRONG (any false)"},
                                                {TriggerMode::INVERSE, "INVERSE (all false)"}};

// The page buttons in page order: button p shows flags p*25 to p*25+24, and showPage uses this to
// grey the button of the page on screen.
const int kPageButtons[4] = {CFlagsDialog::IDC_PAGE_1_25, CFlagsDialog::IDC_PAGE_26_50, CFlagsDialog::IDC_PAGE_51_75,
                             CFlagsDialog::IDC_PAGE_76_100};

} // namespace

const DialogTemplate& CFlagsDialog::dialogTemplate134()
{
    using K = DialogControlKind;
    // The lambda runs on the first call only; every later call returns the same template.
    static const DialogTemplate tpl = [] {
        DialogTemplate t{134, "Edit Flags", 372, 380, false, {}};
        // Five columns of five check boxes, the flag number running down each
        // column. The form is taller than a 600-pixel screen shows, so every
        // control sits in its upper part: OK and Cancel stay within reach.
        static const std::vector<std::string> captions = [] {
            std::vector<std::string> c;
            for (int k = 0; k < PAGE_SIZE; ++k)
                c.push_back("Flag " + std::to_string(k + 1));
            return c;
        }();
        // The captions come from a static vector, so their c_str() pointers stay valid after the
        // lambda returns. Check box k sits in column k/5 and row k%5, so k=7 lands at x 79, y 31.
        // checkBoxId skips ids 1059 and 1060, the first page button and the trigger list, so the
        // boxes take 1054 to 1058 and then 1061 to 1080.
        for (int k = 0; k < PAGE_SIZE; ++k)
            t.controls.push_back(
                {checkBoxId(k), K::CheckBox, captions[k].c_str(), 7 + (k / 5) * 72, 7 + (k % 5) * 12, 65, 10});
        t.controls.push_back({IDC_PAGE_1_25, K::Button, "1-25", 7, 70, 50, 14});
        t.controls.push_back({IDC_PAGE_26_50, K::Button, "26-50", 63, 70, 50, 14});
        t.controls.push_back({IDC_PAGE_51_75, K::Button, "51-75", 119, 70, 50, 14});
        t.controls.push_back({IDC_PAGE_76_100, K::Button, "76-100", 175, 70, 50, 14});

        t.controls.push_back({IDSTATIC, K::Group, "Triggers", 7, 88, 358, 108});
        t.controls.push_back({IDC_TRIGGER_LIST, K::ListBox, "", 14, 102, 280, 88});
        t.controls.push_back({IDC_TRIGGER_ADD, K::Button, "Add", 300, 102, 58, 14});
        t.controls.push_back({IDC_TRIGGER_DELETE, K::Button, "Delete", 300, 120, 58, 14});
        t.controls.push_back({IDC_TRIGGER_MODIFY, K::Button, "Modify", 300, 138, 58, 14});

        t.controls.push_back({IDSTATIC, K::Group, "Flag States", 7, 200, 150, 120});
        t.controls.push_back({IDC_CONDITION_LIST, K::ListBox, "", 14, 214, 80, 64});
        t.controls.push_back({IDC_CONDITION_ADD, K::Button, "Add", 100, 214, 50, 14});
        t.controls.push_back({IDC_CONDITION_DELETE, K::Button, "Del", 100, 232, 50, 14});
        t.controls.push_back({IDC_CONDITION_MODIFY, K::Button, "Modify", 100, 250, 50, 14});
        t.controls.push_back({IDC_CONDITION_FLAG, K::Edit, "", 40, 284, 50, 14, "Flag"});
        t.controls.push_back({IDC_CONDITION_STATE, K::DropList, "", 40, 301, 50, 14, "State", {"T", "F"}});

        t.controls.push_back({IDSTATIC, K::Label, "-------------->", 162, 262, 50, 10});

        t.controls.push_back({IDSTATIC, K::Group, "Output", 215, 200, 150, 120});
        t.controls.push_back({IDC_OUTPUT_FLAG, K::Edit, "", 250, 218, 50, 14, "Flag"});
        t.controls.push_back({IDC_OUTPUT_STATE, K::DropList, "", 250, 236, 50, 14, "State", {"T", "F"}});
        t.controls.push_back({IDSTATIC, K::Label, "Trigger Type", 222, 260, 80, 10});
        // The rows come from kTriggerTypes, so triggerType is a row of that table, not a
        // TriggerMode value.
        t.controls.push_back({IDC_TRIGGER_TYPE, K::DropList, "", 222, 272, 136, 14, nullptr, labelsOf(kTriggerTypes)});

        t.controls.push_back({IDOK, K::DefaultButton, "OK", 259, 325, 50, 14});
        t.controls.push_back({IDCANCEL, K::Button, "Cancel", 315, 325, 50, 14});
        return t;
    }();
    return tpl;
}

// These captions are numbered from 0, entry i for flag i, and they replace the template's captions
// once updateFlagCaptions runs. That call reads entries pageStart to pageStart+24, so the page
// that starts at 75 needs entries up to 99.
CFlagsDialog::CFlagsDialog() : CDialog(dialogTemplate134())
{
    for (int i = 0; i < ipc::FLAG_COUNT; ++i)
        flagCaptions.push_back("Flag " + std::to_string(i));
}

// Example: target flag 7 set true, STRONG, conditions (3,false) and (12,true) give "[ 07, T ] <---
// STRONG  : (03,F),(12,T),", with every condition ending in a comma.
std::string CFlagsDialog::triggerRow(const TriggerItem& trigger)
{
    char head[64];
    std::snprintf(head, sizeof head, "[ %02d, %s ] <--- ", trigger.targetFlag, truthText(trigger.targetValue));
    std::string row = head + modeText(trigger.mode) + "  : ";
    for (const TriggerCondition& c : trigger.conditions) {
        char part[32];
        std::snprintf(part, sizeof part, "(%02d,%s),", c.flag, truthText(c.value));
        row += part;
    }
    return row;
}

std::string CFlagsDialog::conditionRow(const TriggerCondition& condition)
{
    char row[32];
    std::snprintf(row, sizeof row, "%02d : %s", condition.flag, truthText(condition.value));
    return row;
}

void CFlagsDialog::loadFromPacket(const ipc::IpcPacket& request)
{
    ipc::FlagsRecord r{};
    ipc::getRecord(request, r);
    areaFile = ipc::readText(r.areaFile);
    title = ipc::readText(r.title);
    // Each load starts on the first page, so checkValues mirror flags 0 to 24.
    pageStart = 0;
    triggerItems.clear();

    for (int i = 0; i < ipc::FLAG_COUNT; ++i)
        flagValues[i] = r.flags[i] != 0;
    for (int k = 0; k < PAGE_SIZE; ++k)
        checkValues[k] = flagValues[k] ? 1 : 0;

    // Each record trigger becomes a TriggerItem with its conditions in order. The mode is cast as
    // stored, so a value outside the three kinds passes into the item and out again on store.
    for (int t = 0; t < ipc::triggerCountOf(r); ++t) {
        const ipc::TriggerRecord& tr = r.triggers[t];
        TriggerItem item;
        for (int j = 0; j < ipc::conditionCountOf(tr); ++j)
            item.conditions.push_back({tr.conditions[j].flag, tr.conditions[j].value != 0});
        item.targetFlag = tr.targetFlag;
        item.targetValue = tr.targetValue != 0;
        item.mode = static_cast<TriggerMode>(tr.mode);
        triggerItems.push_back(item);
    }

    // The working trigger and the exchange fields are reset so that nothing from an earlier load
    // remains: both flags 0, both states "T", type WEAK.
    currentTrigger = TriggerItem();
    outputFlag = 0;
    conditionFlag = 0;
    outputState = 0;
    conditionState = 0;
    triggerType = rowOf(kTriggerTypes, static_cast<std::int32_t>(TriggerMode::WEAK));

    if (!triggerItems.empty()) {
        const TriggerItem& first = triggerItems.front();
        outputFlag = first.targetFlag;
        outputState = truthPosition(first.targetValue);
        // rowOf gives -1 for a mode that is not in kTriggerTypes, which leaves the type list with
        // no row selected.
        triggerType = rowOf(kTriggerTypes, static_cast<std::int32_t>(first.mode));
        // The first entry of the record, used or not: a trigger without
        // conditions gives flag 0 and "F".
        conditionFlag = r.triggers[0].conditions[0].flag;
        conditionState = truthPosition(r.triggers[0].conditions[0].value != 0);
        // currentTrigger is a copy, so triggerItems[0] changes only through Modify with row 0
        // selected.
        currentTrigger = first;
    }
}

void CFlagsDialog::storeToPacket(ipc::IpcPacket& result) const
{
    ipc::FlagsRecord r{};
    // This is a local copy because the method is const. checkValues hold the page on screen, and
    // flagValues receive them only on a page switch, so without this overlay the edits on the last
    // page shown would be lost.
    bool values[ipc::FLAG_COUNT];
    std::copy(flagValues, flagValues + ipc::FLAG_COUNT, values);
    for (int k = 0; k < PAGE_SIZE && pageStart + k < ipc::FLAG_COUNT; ++k)
        values[pageStart + k] = checkValues[k] != 0;
    for (int i = 0; i < ipc::FLAG_COUNT; ++i)
        r.flags[i] = values[i] ? 1 : 0;

    // Triggers beyond MAX_TRIGGERS and conditions beyond MAX_CONDITIONS are dropped. r starts
    // zeroed, so unused slots go out as zeros. The working trigger is stored only if Add or Modify
    // has put it into triggerItems.
    int count = std::min(static_cast<int>(triggerItems.size()), ipc::MAX_TRIGGERS);
    r.triggerCount = count;
    for (int t = 0; t < count; ++t) {
        const TriggerItem& item = triggerItems[t];
        ipc::TriggerRecord& tr = r.triggers[t];
        int conditions = std::min(static_cast<int>(item.conditions.size()), ipc::MAX_CONDITIONS);
        tr.conditionCount = conditions;
        for (int j = 0; j < conditions; ++j) {
            tr.conditions[j].flag = item.conditions[j].flag;
            tr.conditions[j].value = item.conditions[j].value ? 1 : 0;
        }
        tr.targetFlag = item.targetFlag;
        tr.targetValue = item.targetValue ? 1 : 0;
        tr.mode = static_cast<std::int32_t>(item.mode);
    }
    ipc::putRecord(result, r);
}

void CFlagsDialog::DoDataExchange(std::vector<DialogBinding>& table)
{
    // All 25 check boxes bind to checkValues, whichever page is shown; the flag numbers bind as
    // integers.
    for (int k = 0; k < PAGE_SIZE; ++k)
        table.push_back(bindCheck(checkBoxId(k), checkValues[k]));
    table.push_back(bindList(IDC_OUTPUT_STATE, outputState));
    table.push_back(bindList(IDC_CONDITION_STATE, conditionState));
    table.push_back(bindList(IDC_TRIGGER_TYPE, triggerType));
    table.push_back(bindInt(IDC_CONDITION_FLAG, conditionFlag));
    table.push_back(bindInt(IDC_OUTPUT_FLAG, outputFlag));
}

bool CFlagsDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(title);
    // Pushes the loaded values into the controls. The condition list then shows the first
    // trigger's conditions, matching currentTrigger.
    UpdateData(false);
    fillTriggerList();
    if (!triggerItems.empty())
        fillConditionList(triggerItems.front().conditions);
    updateFlagCaptions();
    model().setFocus(IDC_TRIGGER_LIST);
    model().setSelection(IDC_TRIGGER_LIST, 0);
    model().setSelection(IDC_CONDITION_LIST, 0);
    // Page 1 is the one shown, so its button starts greyed, as showPage would leave it.
    model().setEnabled(IDC_PAGE_1_25, false);
    return false;
}

// Every row is rebuilt from triggerItems, so each change to the vector is followed by this call.
void CFlagsDialog::fillTriggerList()
{
    std::vector<std::string> rows;
    for (const TriggerItem& t : triggerItems)
        rows.push_back(triggerRow(t));
    model().setItems(IDC_TRIGGER_LIST, rows);
    // At the record's limits Add is disabled, so that it never refuses silently.
    model().setEnabled(IDC_TRIGGER_ADD, triggerItems.size() < static_cast<size_t>(ipc::MAX_TRIGGERS));
}

void CFlagsDialog::fillConditionList(const std::vector<TriggerCondition>& conditions)
{
    std::vector<std::string> rows;
    for (const TriggerCondition& c : conditions)
        rows.push_back(conditionRow(c));
    model().setItems(IDC_CONDITION_LIST, rows);
    model().setEnabled(IDC_CONDITION_ADD, conditions.size() < static_cast<size_t>(ipc::MAX_CONDITIONS));
}

void CFlagsDialog::updateFlagCaptions()
{
    for (int k = 0; k < PAGE_SIZE; ++k)
        model().setText(checkBoxId(k), flagCaptions[pageStart + k]);
}

void CFlagsDialog::OnCommand(int control, DialogEvent event)
{
    // Selection changes go to the two lists' handlers. Any other event is routed by control id
    // alone, whatever its kind.
    if (event == DialogEvent::SelectionChanged) {
        if (control == IDC_TRIGGER_LIST)
            OnSelchangeTriggerList();
        else if (control == IDC_CONDITION_LIST)
            OnSelchangeConditionList();
        return;
    }
    switch (control) {
    case IDC_PAGE_1_25: OnPage1to25(); break;
    case IDC_PAGE_26_50: OnPage26to50(); break;
    case IDC_PAGE_51_75: OnPage51to75(); break;
    case IDC_PAGE_76_100: OnPage76to100(); break;
    case IDC_TRIGGER_ADD: OnTriggerAdd(); break;
    case IDC_TRIGGER_DELETE: OnTriggerDelete(); break;
    case IDC_TRIGGER_MODIFY: OnTriggerModify(); break;
    case IDC_CONDITION_ADD: OnConditionAdd(); break;
    case IDC_CONDITION_DELETE: OnConditionDelete(); break;
    case IDC_CONDITION_MODIFY: OnConditionModify(); break;
    default: break;
    }
}

// Every handler reads the controls first; when a flag edit fails its integer
// check the message has been shown and the handler does nothing more.

void CFlagsDialog::showPage(int start)
{
    if (!UpdateData(true))
        return;
    // The shown page is saved before pageStart moves; then the new page is loaded into checkValues
    // and pushed to the boxes.
    for (int k = 0; k < PAGE_SIZE; ++k)
        flagValues[pageStart + k] = checkValues[k] != 0;
    pageStart = start;
    for (int k = 0; k < PAGE_SIZE; ++k)
        checkValues[k] = flagValues[start + k] ? 1 : 0;
    UpdateData(false);
    // Example: start 50 greys button 2 (51-75) and enables the other three.
    for (int p = 0; p < 4; ++p)
        model().setEnabled(kPageButtons[p], p * PAGE_SIZE != start);
    updateFlagCaptions();
}

// "T" (row 0) sets the target true, and "F" or no row sets it false. With no type row, valueOfRow
// gives -1, which is cast as the mode.
void CFlagsDialog::takeOutputValues()
{
    currentTrigger.targetFlag = outputFlag;
    currentTrigger.targetValue = outputState == 0;
    currentTrigger.mode = static_cast<TriggerMode>(valueOfRow(kTriggerTypes, triggerType));
}

void CFlagsDialog::OnTriggerAdd()
{
    if (!UpdateData(true))
        return;
    takeOutputValues();
    // A working trigger without conditions is not added; the click just returns.
    if (currentTrigger.conditions.empty())
        return;
    if (triggerItems.size() >= static_cast<size_t>(ipc::MAX_TRIGGERS))
        return; // the record holds no more
    // A copy is appended and currentTrigger stays as it is, so pressing Add again appends the same
    // trigger once more.
    triggerItems.push_back(currentTrigger);
    fillTriggerList();
    model().setFocus(IDC_TRIGGER_LIST);
    model().setSelection(IDC_TRIGGER_LIST, static_cast<int>(triggerItems.size()) - 1);
}

void CFlagsDialog::OnTriggerDelete()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_TRIGGER_LIST);
    // With no row selected nothing is removed; the working trigger is kept either way.
    if (r >= 0 && r < static_cast<int>(triggerItems.size()))
        triggerItems.erase(triggerItems.begin() + r);
    fillTriggerList();
}

void CFlagsDialog::OnTriggerModify()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_TRIGGER_LIST);
    if (r >= 0 && r < static_cast<int>(triggerItems.size())) {
        takeOutputValues();
        // The selected trigger is replaced only when the working trigger has conditions, though
        // the output fields have been copied into it either way.
        if (!currentTrigger.conditions.empty())
            triggerItems[r] = currentTrigger;
    }
    fillTriggerList();
}

void CFlagsDialog::OnSelchangeTriggerList()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_TRIGGER_LIST);
    if (r < 0 || r >= static_cast<int>(triggerItems.size()))
        return;
    // The selected trigger becomes the working copy. The condition fields change only when it has
    // conditions; otherwise they keep their last values.
    currentTrigger = triggerItems[r];
    outputFlag = currentTrigger.targetFlag;
    outputState = truthPosition(currentTrigger.targetValue);
    triggerType = rowOf(kTriggerTypes, static_cast<std::int32_t>(currentTrigger.mode));
    if (!currentTrigger.conditions.empty()) {
        conditionFlag = currentTrigger.conditions.front().flag;
        conditionState = truthPosition(currentTrigger.conditions.front().value);
    }
    UpdateData(false);
    fillConditionList(currentTrigger.conditions);
}

void CFlagsDialog::OnConditionAdd()
{
    if (!UpdateData(true))
        return;
    if (currentTrigger.conditions.size() >= static_cast<size_t>(ipc::MAX_CONDITIONS))
        return; // a trigger record holds no more
    // Adds to the working trigger only; a stored trigger takes the change through Modify.
    currentTrigger.conditions.push_back({conditionFlag, conditionState == 0});
    fillConditionList(currentTrigger.conditions);
    model().setFocus(IDC_CONDITION_LIST);
    model().setSelection(IDC_CONDITION_LIST, static_cast<int>(currentTrigger.conditions.size()) - 1);
}

void CFlagsDialog::OnConditionDelete()
{
    if (!UpdateData(true))
        return;
    int j = model().selection(IDC_CONDITION_LIST);
    if (j >= 0 && j < static_cast<int>(currentTrigger.conditions.size()))
        currentTrigger.conditions.erase(currentTrigger.conditions.begin() + j);
    fillConditionList(currentTrigger.conditions);
}

void CFlagsDialog::OnConditionModify()
{
    if (!UpdateData(true))
        return;
    int j = model().selection(IDC_CONDITION_LIST);
    if (j >= 0 && j < static_cast<int>(currentTrigger.conditions.size()))
        currentTrigger.conditions[j] = {conditionFlag, conditionState == 0};
    fillConditionList(currentTrigger.conditions);
    UpdateData(false);
}

void CFlagsDialog::OnSelchangeConditionList()
{
    if (!UpdateData(true))
        return;
    int j = model().selection(IDC_CONDITION_LIST);
    if (j < 0 || j >= static_cast<int>(currentTrigger.conditions.size()))
        return;
    // Copies the picked condition into the flag edit and the state list, ready for Modify.
    conditionFlag = currentTrigger.conditions[j].flag;
    conditionState = truthPosition(currentTrigger.conditions[j].value);
    UpdateData(false);
}
