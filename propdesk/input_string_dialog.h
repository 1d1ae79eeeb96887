#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog.h"

#include <string>

// The text prompt ("-is"): a one-line edit and a "..." button that picks a file.
class CInputStringDialog : public platform::CDialog {
public:
    enum : int { IDC_TEXT = 1000, IDC_BROWSE = 1001 };
    // The system-menu command of the about box.
    static constexpr unsigned IDM_ABOUTBOX = 0x10;
    static const char* const ABOUT_MENU_TEXT; // string resource 101

    CInputStringDialog();
    static const platform::DialogTemplate& dialogTemplate102();

    void loadFromPacket(const ipc::IpcPacket& request);
    void storeToPacket(ipc::IpcPacket& result) const;

    std::string title;
    std::string filter;
    std::string text;
    int editControl = IDC_TEXT;
    std::string editValue;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, platform::DialogEvent event) override;
    void OnSysCommand(unsigned command) override;
    void DoDataExchange(std::vector<platform::DialogBinding>& table) override;

    void OnBrowse();
};
