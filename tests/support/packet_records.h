#pragma once

#include "ipc/ipc_packet.h"

// A request packet (sequence 1) carrying `record`, and the record a packet carries.
template <typename Record>
ipc::IpcPacket packetWith(const Record& record)
{
    ipc::IpcPacket p{};
    p.sequence = 1;
    ipc::putRecord(p, record);
    return p;
}

template <typename Record>
Record recordOf(const ipc::IpcPacket& p)
{
    Record r{};
    ipc::getRecord(p, r);
    return r;
}
