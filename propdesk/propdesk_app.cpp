/*
 * Runs one request and response exchange over two named shared-memory mappings, each guarded by a
 * named mutex. InitInstance opens them, reads one request packet, passes it to the form that the
 * command-line text selects, writes one result packet and closes everything. runPropdeskForm maps
 * option strings to forms, and runDialog gives each form class the same load, modal run and store
 * sequence. readRequest keeps the request's sequence in lastSequence and writeResult copies it
 * into the result, so the read has to come before the write.
 */
#include "propdesk/propdesk_app.h"

#include "ipc/ipc_message.h"
#include "ipc/packet_transfer.h"
#include "platform/dialog.h"
#include "propdesk/area_dialog.h"
#include "propdesk/dialogue_dialog.h"
#include "propdesk/flags_dialog.h"
#include "propdesk/input_string_dialog.h"
#include "propdesk/sprite_dialog.h"
#include "propdesk/texture_dialog.h"

#include <cstring>
#include <memory>

using platform::IDCANCEL;
using platform::IDOK;
using platform::MessageBoxStyle;

CPropdeskApp theApp;

namespace {

// Registered like the game does, once at static initialisation; never used.
const unsigned int registeredMessage = ipc::ipcMessageId;

void showError(const char* text) { platform::showMessageBox(text, "Error", MessageBoxStyle::Ok); }

template <typename Dialog>
int runDialog(const ipc::IpcPacket& request, ipc::IpcPacket& result)
{
    auto dialog = std::make_unique<Dialog>();
    dialog->loadFromPacket(request);
    int value = dialog->DoModal();
    // storeToPacket runs whatever DoModal returned, so the result holds the form's fields even
    // after Cancel; InitInstance zeroes it again in that case.
    dialog->storeToPacket(result);
    return value;
}

} // namespace

CPropdeskApp::CPropdeskApp() { (void)registeredMessage; }

CPropdeskApp::~CPropdeskApp() { closeIpc(); }

std::string propdeskCommandLine(int argc, char** argv)
{
    std::string line;
    // Joins argv[1] to argv[argc-1] with single blanks, so {"prog", "a", "b"} gives "a b"; with
    // argc of 1 or less the string stays empty.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

int runPropdeskForm(const std::string& option, const ipc::IpcPacket& request, ipc::IpcPacket& result)
{
    // Zeroed first so that options which fill nothing (the message box, About, an unknown option)
    // hand back an all-zero result.
    std::memset(&result, 0, sizeof result);
    if (option == ipc::OPTION_INPUT_STRING)
        return runDialog<CInputStringDialog>(request, result);
    if (option == ipc::OPTION_MESSAGE_BOX) {
        ipc::MessageBoxRecord box{};
        ipc::getRecord(request, box);
        // Style 1 asks for OK and Cancel and any other style for OK alone; the pressed button's
        // value becomes the form's result.
        return platform::showMessageBox(ipc::readText(box.text), ipc::readText(box.caption),
                                        box.style == 1 ? MessageBoxStyle::OkCancel : MessageBoxStyle::Ok);
    }
    if (option == ipc::OPTION_AREA_OPTIONS)
        return runDialog<CAreaDialog>(request, result);
    if (option == ipc::OPTION_SPRITE)
        return runDialog<CSpriteDialog>(request, result);
    if (option == ipc::OPTION_TEXTURE)
        return runDialog<CTextureDialog>(request, result);
    if (option == ipc::OPTION_ABOUT)
        return IDOK;
    if (option == ipc::OPTION_FLAGS)
        return runDialog<CFlagsDialog>(request, result);
    if (option == ipc::OPTION_DIALOGUE)
        return runDialog<CDialogueDialog>(request, result);
    // An unknown option still returns IDOK, so InitInstance writes RESULT_OK with the zeroed
    // result.
    showError("Unknown input argument.");
    return IDOK;
}

bool CPropdeskApp::InitInstance()
{
    if (commandLine.empty()) {
        showError("No Dialog Type Specified.");
        return false;
    }
    openIpc();
    // A failed setup only shows the message; without a request view, readRequest below returns
    // false and the run ends there.
    if (!resultView || !requestView || !resultMutex.isOpen() || !requestMutex.isOpen())
        showError("IPC Setup failed.");

    lastSequence = 0;
    ipc::IpcPacket request{};
    ipc::IpcPacket result{};
    if (!readRequest(request)) {
        showError("No Packet Data Found.");
        closeIpc();
        return false;
    }

    int value = runPropdeskForm(commandLine, request, result);
    if (value == IDOK) {
        result.result = ipc::RESULT_OK;
        writeResult(result);
    } else if (value == IDCANCEL) {
        std::memset(&result, 0, sizeof result);
        result.result = ipc::RESULT_CANCEL;
        writeResult(result);
    } else {
        showError("Unknown Result.");
    }
    closeIpc();
    return false;
}

void CPropdeskApp::openIpc()
{
    if (resultMapping.createOrOpen(objectNames.resultMapping, ipc::IPC_MAPPING_SIZE))
        resultView = resultMapping.data();
    if (requestMapping.createOrOpen(objectNames.requestMapping, ipc::IPC_MAPPING_SIZE))
        requestView = requestMapping.data();
    resultMutex.createOrOpen(objectNames.resultMutex);
    requestMutex.createOrOpen(objectNames.requestMutex);
}

bool CPropdeskApp::readRequest(ipc::IpcPacket& packet)
{
    if (!requestView)
        return false;
    ipc::IpcPacket local{};
    if (!ipc::readPacket(requestMapping, requestMutex, local))
        return false;
    lastSequence = local.sequence;
    // lastSequence is set before the check, so a rejected packet still leaves its number there;
    // only a positive sequence counts as a request.
    if (lastSequence <= 0)
        return false;
    packet = local;
    return true;
}

bool CPropdeskApp::writeResult(ipc::IpcPacket& packet)
{
    if (!resultView)
        return false;
    // The result carries the request's sequence: a request numbered 7 gets a result numbered 7.
    packet.sequence = lastSequence;
    return ipc::writePacket(resultMapping, resultMutex, packet);
}

void CPropdeskApp::closeIpc()
{
    resultMapping.close();
    resultView = nullptr;
    requestMapping.close();
    requestView = nullptr;
    resultMutex.close();
    requestMutex.close();
}
