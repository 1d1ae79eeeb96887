/*
 * Declares the dialogue form: packet load and store, the check box value and the script as
 * exchange fields, and a click handler that ties the script edit to the box.
 */
#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog.h"

#include <string>

// The dialogue form ("-d"): "Dialogue Enabled" and the script.
class CDialogueDialog : public platform::CDialog {
public:
    enum : int { IDC_DIALOGUE_ENABLED = 1094, IDC_SCRIPT = 1095 };

    CDialogueDialog();
    static const platform::DialogTemplate& dialogTemplate136();

    void loadFromPacket(const ipc::IpcPacket& request);
    void storeToPacket(ipc::IpcPacket& result) const;

    std::string title;
    int editControl = IDC_SCRIPT;
    // 1 when checked; it goes out inverted, as the record's disabled field.
    int enabled = 0;
    std::string script;

protected:
    bool OnInitDialog() override;
    void OnCommand(int id, platform::DialogEvent event) override;
    void DoDataExchange(std::vector<platform::DialogBinding>& table) override;

    void OnDialogueEnabled();
};
