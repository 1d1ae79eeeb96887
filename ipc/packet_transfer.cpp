/*
 * Guards each packet copy with a validity check, a timed mutex wait and then a single copy through
 * the view, and turns each platform outcome into a Transfer code. usable runs first and fails
 * before any wait. The NamedMutexLock then holds the mutex until its scope ends.
 * writeRequestPacket reads the view's leading int32 under that same lock before it numbers and
 * writes, so other holders see the numbering and the write as one step. readPacket copies into a
 * local packet and assigns it to the caller's packet only after the read succeeded.
 */
#include "ipc/packet_transfer.h"

#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

#include <cstdint>
#include <cstring>

namespace ipc {

namespace {

using Access = platform::SharedMemory::Access;

// Anything other than OK or DAMAGED that the view reports counts as not open.
Transfer transferOf(Access a)
{
    switch (a) {
    case Access::OK: return Transfer::DONE;
    case Access::DAMAGED: return Transfer::DAMAGED;
    default: return Transfer::NOT_OPEN;
    }
}

// A time-out becomes LOCK_BUSY and is kept apart from other failures, which all fall to
// LOCK_FAILED.
Transfer transferOf(platform::LockResult r)
{
    switch (r) {
    case platform::LockResult::LOCKED: return Transfer::DONE;
    case platform::LockResult::TIMED_OUT: return Transfer::LOCK_BUSY;
    case platform::LockResult::DAMAGED: return Transfer::DAMAGED;
    default: return Transfer::LOCK_FAILED;
    }
}

// Stores the outcome when a pointer is given and turns it into the bool result, so each failure
// path is a single return.
bool report(Transfer t, Transfer* how)
{
    if (how)
        *how = t;
    return t == Transfer::DONE;
}

// The check every copy starts with: the view is open, large enough and whole.
bool usable(const platform::SharedMemory& view, Transfer* how)
{
    if (!view.isOpen() || view.size() < IPC_PACKET_SIZE)
        return report(Transfer::NOT_OPEN, how);
    // Checked before the mutex too: a view cut short is told as such even
    // while the mutex is busy.
    if (!view.intact())
        return report(Transfer::DAMAGED, how);
    return true;
}

} // namespace

bool writePacket(platform::SharedMemory& view, platform::NamedMutex& mutex, const IpcPacket& packet, Transfer* how)
{
    if (!usable(view, how))
        return false;
    platform::NamedMutexLock lock(mutex, IPC_WAIT_MS);
    if (!lock.locked())
        return report(transferOf(lock.result()), how);
    return report(transferOf(view.writeStart(&packet, IPC_PACKET_SIZE)), how);
}

// Example: a = 5 and b = 9 give 10. Two negative values give 1. a = INT32_MAX gives 1 without
// evaluating m + 1.
std::int32_t nextRequestNumber(std::int32_t a, std::int32_t b)
{
    std::int32_t m = a > b ? a : b;
    if (m < 0)
        m = 0;
    return m == INT32_MAX ? 1 : m + 1;
}

bool writeRequestPacket(platform::SharedMemory& view, platform::NamedMutex& mutex, IpcPacket& packet,
                        std::int32_t after, Transfer* how)
{
    if (!usable(view, how))
        return false;
    platform::NamedMutexLock lock(mutex, IPC_WAIT_MS);
    if (!lock.locked())
        return report(transferOf(lock.result()), how);
    std::int32_t inView = 0;
    // Only the view's leading int32 is read, as the number of the request the view holds, while
    // the same lock is held for the write below.
    const Access seen = view.readStart(&inView, sizeof inView);
    if (seen != Access::OK)
        return report(transferOf(seen), how);
    IpcPacket numbered = packet;
    numbered.sequence = nextRequestNumber(after, inView);
    if (!report(transferOf(view.writeStart(&numbered, IPC_PACKET_SIZE)), how))
        return false;
    // The caller's packet takes the number only after the write succeeded, so a failure leaves it
    // unchanged.
    packet.sequence = numbered.sequence;
    return true;
}

bool readPacket(platform::SharedMemory& view, platform::NamedMutex& mutex, IpcPacket& packet, Transfer* how)
{
    if (!usable(view, how))
        return false;
    IpcPacket copy;
    {
        platform::NamedMutexLock lock(mutex, IPC_WAIT_MS);
        if (!lock.locked())
            return report(transferOf(lock.result()), how);
        if (!report(transferOf(view.readStart(&copy, IPC_PACKET_SIZE)), how))
            return false;
    }
    packet = copy;
    return true;
}

} // namespace ipc
