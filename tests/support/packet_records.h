#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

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

// Every byte of the record set to a pattern of its position (never zero).
template <typename Record>
Record patterned(unsigned seed)
{
    Record r;
    auto* b = reinterpret_cast<unsigned char*>(&r);
    for (std::size_t i = 0; i < sizeof r; ++i)
        b[i] = static_cast<unsigned char>((i * 31 + seed) % 251 + 1);
    return r;
}

template <typename Record>
bool sameBytes(const Record& a, const Record& b)
{
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

// The exchange's four object names with `prefix` in front, so that a test
// never meets a real game.
inline ipc::IpcObjectNames namesWithPrefix(const std::string& prefix)
{
    ipc::IpcObjectNames n = ipc::IpcObjectNames::standard();
    n.requestMapping = prefix + n.requestMapping;
    n.resultMapping = prefix + n.resultMapping;
    n.requestMutex = prefix + n.requestMutex;
    n.resultMutex = prefix + n.resultMutex;
    return n;
}

inline std::vector<std::string> objectNames(const ipc::IpcObjectNames& n)
{
    return {n.requestMapping, n.resultMapping, n.requestMutex, n.resultMutex};
}

// Whether a named object (a mapping or a mutex) is in /dev/shm.
inline bool shmObjectExists(const std::string& name)
{
    int fd = shm_open(("/" + name).c_str(), O_RDONLY, 0);
    if (fd < 0)
        return false;
    close(fd);
    return true;
}

// This test program's own file: tests link data/Propdesk to it and it plays
// the stand-in Propdesk when started so.
inline std::string selfPath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// Made before main: when the environment variable `modeVar` is set, this
// program was started as the stand-in Propdesk, which runs `standIn` with the
// variable's value and ends the process with what it returns.
struct StandInEntry {
    StandInEntry(const char* modeVar, int (*standIn)(const std::string& mode))
    {
        if (const char* mode = std::getenv(modeVar))
            _exit(standIn(mode));
    }
};

// The stand-in Propdesk's end of the exchange: the two views and their
// mutexes under the names of the test.
struct StandInEnds {
    platform::SharedMemory resultView, requestView;
    platform::NamedMutex resultMutex, requestMutex;

    bool open(const ipc::IpcObjectNames& names)
    {
        return resultView.createOrOpen(names.resultMapping, ipc::IPC_MAPPING_SIZE) &&
               requestView.createOrOpen(names.requestMapping, ipc::IPC_MAPPING_SIZE) &&
               resultMutex.createOrOpen(names.resultMutex) && requestMutex.createOrOpen(names.requestMutex);
    }
    // The same under the names with the prefix the environment variable
    // `prefixVar` holds (none when it is not set).
    bool openWithPrefixFrom(const char* prefixVar)
    {
        const char* prefix = std::getenv(prefixVar);
        return open(namesWithPrefix(prefix ? prefix : ""));
    }
    // The game's request; false if none could be read or it carries no number.
    bool readRequest(ipc::IpcPacket& request)
    {
        return ipc::readPacket(requestView, requestMutex, request) && request.sequence > 0;
    }
    bool writeResult(const ipc::IpcPacket& result) { return ipc::writePacket(resultView, resultMutex, result); }
};
