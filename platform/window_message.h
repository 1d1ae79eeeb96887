#pragma once

// Registered window messages. There are no windows to post to on this
// platform: a registered message only gets its number, and the broadcast
// does nothing.

#include <cstdint>

namespace platform {

// A fixed, non-zero number for `name` (the same in every process, in the
// range 0xC000 to 0xFFFF of registered messages). 0 only for a null name.
unsigned int registerWindowMessage(const char* name);

// Posts `message` to every top-level window: does nothing here. True.
bool postBroadcastMessage(unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);

} // namespace platform
