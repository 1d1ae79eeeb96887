#include "editor/area_records.h"

#include <cstring>
#include <vector>

#include "editor/editor_mode.h"
#include "runtime/core/types.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/core/flag_manager.h"
#include "runtime/core/trigger.h"

namespace {

// The title the editor shows on both forms.
const char FORM_TITLE[] = "Edit Flags and Triggers";

// The longest script sent out: the dialogue form appends a ';' to what it
// returns, and that must still fit the text field.
constexpr std::size_t MAX_SCRIPT_OUT = sizeof(ipc::DialogueRecord::text) - 2;

// The script cut to at most `limit` characters: whole pages (each ends in
// ';' and a line end) while they fit, so that no page comes back half.
std::string cutScript(const std::string& script, std::size_t limit)
{
    if (script.size() <= limit)
        return script;
    std::size_t end = 0;
    for (std::size_t pos = script.find(";\r\n"); pos != std::string::npos && pos + 3 <= limit;
         pos = script.find(";\r\n", pos + 3))
        end = pos + 3;
    return script.substr(0, end);
}

// A mode number from the form; one that names no mode reads as WEAK, as the
// area reader reads an unknown mode word.
TriggerMode triggerModeOf(std::int32_t mode)
{
    switch (mode) {
    case static_cast<std::int32_t>(TriggerMode::STRONG): return TriggerMode::STRONG;
    case static_cast<std::int32_t>(TriggerMode::INVERSE): return TriggerMode::INVERSE;
    default: return TriggerMode::WEAK;
    }
}

// The panel's script with CR LF line ends.
std::string panelScript(const DialoguePanel* panel) { return panel ? panel->toText(true) : std::string(); }

void applyDialogue(const ipc::DialogueRecord& record, const std::string& keptPages)
{
    DialoguePanel* panel = DialoguePanel::instance();
    if (!panel)
        return;
    panel->disabled = record.disabled != 0;
    std::string script = ipc::readText(record.text);
    // A line end keeps the answer's last word apart from the first kept one.
    if (!keptPages.empty())
        script += "\r\n" + keptPages;
    panel->parse(script);
}

// What of the flag manager's triggers a record cannot carry: per record
// place, the trigger's target flag and its conditions beyond the record's 10;
// and the triggers beyond the record's 30, copied in order.
struct TriggersBeyondRecord {
    std::vector<std::int32_t> targets;
    std::vector<std::vector<TriggerCondition>> hiddenConditions;
    std::vector<Trigger> laterTriggers;
};

// Walks the triggers as makeFlagsRecord does.
TriggersBeyondRecord triggersBeyondRecord()
{
    TriggersBeyondRecord kept;
    FlagManager* manager = FlagManager::instance();
    if (!manager)
        return kept;
    for (const Trigger* t : manager->triggers) {
        if (!t)
            continue;
        if (kept.targets.size() == static_cast<std::size_t>(ipc::MAX_TRIGGERS)) {
            kept.laterTriggers.push_back(*t);
            continue;
        }
        kept.targets.push_back(t->targetFlag);
        std::vector<TriggerCondition> hidden;
        if (t->conditions.size() > static_cast<std::size_t>(ipc::MAX_CONDITIONS))
            hidden.assign(t->conditions.begin() + ipc::MAX_CONDITIONS, t->conditions.end());
        kept.hiddenConditions.push_back(hidden);
    }
    return kept;
}

// After an answer has been applied: the hidden conditions go back onto the
// trigger at the same place when it still sets the same flag, and the later
// triggers follow the answered ones, so OK without a change loses nothing.
void restoreTriggersBeyondRecord(const TriggersBeyondRecord& kept)
{
    FlagManager* manager = FlagManager::instance();
    if (!manager)
        return;
    for (std::size_t k = 0; k < kept.targets.size() && k < manager->triggers.size(); ++k) {
        Trigger* t = manager->triggers[k];
        if (t && t->targetFlag == kept.targets[k])
            t->conditions.insert(t->conditions.end(), kept.hiddenConditions[k].begin(), kept.hiddenConditions[k].end());
    }
    for (const Trigger& t : kept.laterTriggers)
        manager->addTrigger(new Trigger(t));
}

} // namespace

void makeFlagsRecord(ipc::FlagsRecord& record)
{
    std::memset(&record, 0, sizeof record);
    FlagManager* manager = FlagManager::instance();
    if (!manager)
        return;
    for (int i = 0; i < ipc::FLAG_COUNT; ++i)
        record.flags[i] = manager->initialFlags[i] ? 1 : 0;

    int count = 0;
    for (const Trigger* t : manager->triggers) {
        if (count == ipc::MAX_TRIGGERS)
            break;
        if (!t)
            continue;
        ipc::TriggerRecord& r = record.triggers[count++];
        r.targetFlag = t->targetFlag;
        r.targetValue = t->targetValue ? 1 : 0;
        r.mode = static_cast<std::int32_t>(t->mode);
        int conditions = 0;
        for (const TriggerCondition& c : t->conditions) {
            if (conditions == ipc::MAX_CONDITIONS)
                break;
            r.conditions[conditions].flag = c.flag;
            r.conditions[conditions].value = c.value ? 1 : 0;
            ++conditions;
        }
        r.conditionCount = conditions;
    }
    record.triggerCount = count;
}

void applyFlagsRecord(const ipc::FlagsRecord& record)
{
    FlagManager* manager = FlagManager::instance();
    if (!manager)
        return;
    for (int i = 0; i < ipc::FLAG_COUNT; ++i)
        manager->initialFlags[i] = record.flags[i] != 0;

    manager->clearTriggers();
    const int count = ipc::triggerCountOf(record);
    for (int k = 0; k < count; ++k) {
        const ipc::TriggerRecord& r = record.triggers[k];
        Trigger* t = new Trigger(r.targetFlag, r.targetValue != 0, triggerModeOf(r.mode));
        const int conditions = ipc::conditionCountOf(r);
        for (int j = 0; j < conditions; ++j) {
            TriggerCondition c;
            c.flag = r.conditions[j].flag;
            c.value = r.conditions[j].value != 0;
            t->conditions.push_back(c);
        }
        manager->addTrigger(t);
    }
}

void makeDialogueRecord(ipc::DialogueRecord& record)
{
    std::memset(&record, 0, sizeof record);
    ipc::writeText(record.title, FORM_TITLE);
    DialoguePanel* panel = DialoguePanel::instance();
    if (!panel)
        return;
    record.disabled = panel->disabled ? 1 : 0;
    ipc::writeText(record.text, cutScript(panelScript(panel), MAX_SCRIPT_OUT));
}

void applyDialogueRecord(const ipc::DialogueRecord& record) { applyDialogue(record, std::string()); }

bool editFlagsExchange(const std::string& areaFile)
{
    ipc::FlagsRecord record{};
    makeFlagsRecord(record);
    ipc::writeText(record.title, FORM_TITLE);
    ipc::writeText(record.areaFile, areaFile);
    const TriggersBeyondRecord kept = triggersBeyondRecord();
    if (!editorForms()->editFlagsAndTriggers(record))
        return false;
    applyFlagsRecord(record);
    restoreTriggersBeyondRecord(kept);
    return true;
}

bool editDialogueExchange()
{
    ipc::DialogueRecord record{};
    makeDialogueRecord(record);
    // The pages that did not fit the record are not shown; they stay after
    // the edited ones instead of being lost on OK.
    const std::string script = panelScript(DialoguePanel::instance());
    const std::string keptPages = script.substr(ipc::readText(record.text).size());
    if (!editorForms()->editDialogue(record))
        return false;
    applyDialogue(record, keptPages);
    return true;
}
