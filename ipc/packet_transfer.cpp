#include "ipc/packet_transfer.h"

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

#include <cstdint>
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

std::int32_t nextRequestNumber(std::int32_t a, std::int32_t b)
{
    std::int32_t m = a > b ? a : b;
    if (m < 0)
        m = 0;
    return m == INT32_MAX ? 1 : m + 1;
}

bool writeRequestPacket(platform::SharedMemory& view, platform::NamedMutex& mutex, IpcPacket& packet,
                        std::int32_t after)
{
    if (!view.isOpen() || view.size() < IPC_PACKET_SIZE)
        return false;
    platform::NamedMutexLock lock(mutex, IPC_WAIT_MS);
    if (!lock.locked())
        return false;
    std::int32_t inView;
    std::memcpy(&inView, view.data(), sizeof inView);
    packet.sequence = nextRequestNumber(after, inView);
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
