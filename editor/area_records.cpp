#include "editor/area_records.h"

#include <cstring>

#include "editor/editor_mode.h"
#include "runtime/core/types.h"
#include "runtime/panels/dialogue_panel.h"
#include "runtime/world/flag_manager.h"
#include "runtime/world/trigger.h"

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
    if (!editorForms()->editFlagsAndTriggers(record))
        return false;
    applyFlagsRecord(record);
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
