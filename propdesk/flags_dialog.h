#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog_model.h"

// Not built yet: answers as cancelled without showing anything.
class CFlagsDialog {
public:
    void loadFromPacket(const ipc::IpcPacket&) {}
    void storeToPacket(ipc::IpcPacket&) const {}
    int DoModal() { return platform::IDCANCEL; }
};
