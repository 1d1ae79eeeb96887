#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog.h"
#include "common/kinds.h"

#include <string>
#include <vector>

// One trigger as the flags form edits it: conditions on other flags, and the
// flag it sets with its value and mode.
struct TriggerItem {
    std::vector<TriggerCondition> conditions;
    int targetFlag = -1;
    bool targetValue = true;
    TriggerMode mode = TriggerMode::WEAK;
};

// The flags-and-triggers form ("-f"): the area's 100 initial flags, 25 check
// boxes at a time on four pages, and its triggers, edited through one working
// trigger.
class CFlagsDialog : public platform::CDialog {
public:
    enum : int {
        IDC_PAGE_1_25 = 1059,
        IDC_PAGE_26_50 = 1081,
        IDC_PAGE_51_75 = 1082,
        IDC_PAGE_76_100 = 1083,
        IDC_TRIGGER_LIST = 1060,
        IDC_TRIGGER_ADD = 1084,
        IDC_TRIGGER_DELETE = 1085,
        IDC_TRIGGER_MODIFY = 1086,
        IDC_CONDITION_LIST = 1087,
        IDC_CONDITION_ADD = 1090,
        IDC_CONDITION_DELETE = 1091,
        IDC_CONDITION_MODIFY = 1092,
        IDC_CONDITION_FLAG = 1093,
        IDC_CONDITION_STATE = 1088,
        IDC_OUTPUT_FLAG = 1003,
        IDC_OUTPUT_STATE = 1089,
        IDC_TRIGGER_TYPE = 1094,
    };
    static constexpr int PAGE_SIZE = 25;

    // The id of check box k (0 to 24) of the shown page.
    static int checkBoxId(int k) { return k < 5 ? 1054 + k : 1056 + k; }

    // Row texts of the two lists.
    static std::string triggerRow(const TriggerItem& trigger);
    static std::string conditionRow(const TriggerCondition& condition);

    CFlagsDialog();
    static const platform::DialogTemplate& dialogTemplate134();

    void loadFromPacket(const ipc::IpcPacket& request);
    void storeToPacket(ipc::IpcPacket& result) const;

    std::string areaFile;
    std::string title;
    int pageStart = 0;
    bool flagValues[ipc::FLAG_COUNT] = {};
    std::vector<TriggerItem> triggerItems;
    TriggerItem currentTrigger;
    std::vector<std::string> flagCaptions;

    // Control members.
    int triggerList = IDC_TRIGGER_LIST;
    int conditionList = IDC_CONDITION_LIST;

    // Exchange values.
    int checkValues[PAGE_SIZE] = {};
    int outputState = -1;    // T/F list: 0 "T", 1 "F"
    int conditionState = -1; // T/F list
    int triggerType = -1;    // row of the TriggerMode list
    int conditionFlag = 0;
    int outputFlag = 0;

    void fillTriggerList();
    void fillConditionList(const std::vector<TriggerCondition>& conditions);
    void updateFlagCaptions();

protected:
    bool OnInitDialog() override;
    void OnCommand(int control, platform::DialogEvent event) override;
    void DoDataExchange(std::vector<platform::DialogBinding>& table) override;

    void OnPage1to25() { showPage(0); }
    void OnPage26to50() { showPage(25); }
    void OnPage51to75() { showPage(50); }
    void OnPage76to100() { showPage(75); }
    void OnTriggerAdd();
    void OnTriggerDelete();
    void OnTriggerModify();
    void OnSelchangeTriggerList();
    void OnConditionAdd();
    void OnConditionDelete();
    void OnConditionModify();
    void OnSelchangeConditionList();

private:
    void showPage(int start);
    void takeOutputValues();
};
