#include "ipc/packet_transfer.h"

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

#include <cstring>

namespace ipc {

bool writePacket(platform::SharedMemory& view, platform::NamedMutex& mutex, const IpcPacket& packet)
{
    if (!view.isOpen() || view.size() < IPC_PACKET_SIZE)
        return false;
    platform::NamedMutexLock lock(mutex, IPC_WAIT_MS);
    if (!lock.locked())
        return false;
    std::memcpy(view.data(), &packet, IPC_PACKET_SIZE);
    return true;
}

bool readPacket(platform::SharedMemory& view, platform::NamedMutex& mutex, IpcPacket& packet)
{
    if (!view.isOpen() || view.size() < IPC_PACKET_SIZE)
        return false;
    IpcPacket copy;
    {
        platform::NamedMutexLock lock(mutex, IPC_WAIT_MS);
        if (!lock.locked())
            return false;
        std::memcpy(&copy, view.data(), IPC_PACKET_SIZE);
    }
    packet = copy;
    return true;
}

} // namespace ipc
