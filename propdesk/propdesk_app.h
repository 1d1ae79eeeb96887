#pragma once

// Propdesk's application object: reads one request packet, shows the form the
// command-line option names, writes one result packet and ends.
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "platform/named_mutex.h"
#include "platform/shared_memory.h"

#include <cstdint>
#include <string>

class CPropdeskApp {
public:
    CPropdeskApp();
    ~CPropdeskApp();

    platform::SharedMemory resultMapping;
    platform::SharedMemory requestMapping;
    void* resultView = nullptr;
    void* requestView = nullptr;
    platform::NamedMutex resultMutex;
    platform::NamedMutex requestMutex;
    std::int32_t lastSequence = 0;

    // The whole text after the program name, and the objects' names (tests
    // use names of their own).
    std::string commandLine;
    ipc::IpcObjectNames objectNames = ipc::IpcObjectNames::standard();

    // All of the program's work; always false (there is no message loop).
    bool InitInstance();
    bool InitApplication() { return true; }

    void openIpc();
    bool readRequest(ipc::IpcPacket& packet);
    bool writeResult(ipc::IpcPacket& packet);
    void closeIpc();
};

extern CPropdeskApp theApp;

// The command-line text of a program's arguments: the arguments after the
// program name joined by single blanks.
std::string propdeskCommandLine(int argc, char** argv);

// Shows the form of `option` for `request`, filling `result` (zeroed first).
// Returns IDOK, IDCANCEL or another value when the form ended otherwise.
// An unrecognised option shows "Unknown input argument." and gives IDOK.
int runPropdeskForm(const std::string& option, const ipc::IpcPacket& request, ipc::IpcPacket& result);
