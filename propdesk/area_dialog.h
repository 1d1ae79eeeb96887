#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog.h"

#include <string>

// The area settings ("-op"): the area's file, the next area, datafile, palette, font.
class CAreaDialog : public platform::CDialog {
public:
    enum : int {
        IDC_CURRENT_FILE = 1005,
        IDC_NEXT_FILE = 1001,
        IDC_DATAFILE = 1002,
        IDC_PALETTE = 1003,
        IDC_FONT = 1004,
    };

    CAreaDialog();
    static const platform::DialogTemplate& dialogTemplate129();

    void loadFromPacket(const ipc::IpcPacket& request);
    void storeToPacket(ipc::IpcPacket& result) const;

    std::string title;
    int editControl = IDC_CURRENT_FILE;
    std::string currentFile;
    std::string nextFile;
    std::string datafile;
    std::string palette;
    std::string font;

protected:
    bool OnInitDialog() override;
    // Refuses a name that could not be used (message, focus on its edit);
    // otherwise OK as usual.
    void OnOK() override;
    void DoDataExchange(std::vector<platform::DialogBinding>& table) override;
};
