/*
 * Registers the window message once, when ipcMessageId is initialised at process start.
 */
#include "ipc/ipc_message.h"

#include "ipc/ipc_names.h"
#include "platform/window_message.h"

namespace ipc {

unsigned int registerIpcMessage() { return platform::registerWindowMessage(IPC_MESSAGE_NAME); }

const unsigned int ipcMessageId = registerIpcMessage();

} // namespace ipc
