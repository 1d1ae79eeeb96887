#pragma once

// Copying a whole packet into or out of a shared view while holding the view's
// mutex. A reader therefore never sees a packet half written. The copies go
// through the view's descriptor (pread, pwrite) after a check of its size, so
// a view another program has cut short is found damaged instead of ending
// this process with a bus error.

#include "ipc/ipc_packet.h"

namespace platform {
class SharedMemory;
class NamedMutex;
} // namespace platform

namespace ipc {

// How a copy ended.
enum class Transfer {
    DONE,
    NOT_OPEN,    // the view or the mutex is not open, or the view is too small
    DAMAGED,     // the view or the mutex object was cut short or written over
    LOCK_BUSY,   // the mutex wait timed out
    LOCK_FAILED, // the mutex could not be taken otherwise (its holder died, ...)
};

// Waits at most IPC_WAIT_MS for `mutex`, then copies all IPC_PACKET_SIZE bytes
// of `packet` into the start of `view` and releases the mutex. False, with
// nothing written, when the view or mutex is not open, the view is too small
// or damaged, or the wait fails (a time-out, or an owner that died holding
// the mutex). `how`, when given, says which.
bool writePacket(platform::SharedMemory& view, platform::NamedMutex& mutex, const IpcPacket& packet,
                 Transfer* how = nullptr);

// Writes a request: while holding `mutex`, numbers `packet` above both `after`
// and the number of the request the view holds (another game that shares the
// objects may have numbered requests meanwhile), then copies it in. False,
// with nothing written and `packet` unchanged, as writePacket fails.
bool writeRequestPacket(platform::SharedMemory& view, platform::NamedMutex& mutex, IpcPacket& packet,
                        std::int32_t after, Transfer* how = nullptr);

// The number that follows the larger of `a` and `b`: from 1 on, and back to 1
// after the largest int32.
std::int32_t nextRequestNumber(std::int32_t a, std::int32_t b);

// The same the other way: copies the view's packet into `packet`. On failure
// `packet` is left as it was.
bool readPacket(platform::SharedMemory& view, platform::NamedMutex& mutex, IpcPacket& packet, Transfer* how = nullptr);

} // namespace ipc
