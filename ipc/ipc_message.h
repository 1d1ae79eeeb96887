#pragma once

// The registered window message that the game posts after each request.
// Registered once per process during static initialisation; no window of
// either program handles it.

namespace ipc {

// Registers IPC_MESSAGE_NAME and returns its number (never 0).
unsigned int registerIpcMessage();

// The number registered for IPC_MESSAGE_NAME in this process.
extern const unsigned int ipcMessageId;

} // namespace ipc
