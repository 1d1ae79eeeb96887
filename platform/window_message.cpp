#include "platform/window_message.h"

namespace platform {

unsigned int registerWindowMessage(const char* name)
{
    if (!name)
        return 0;
    // FNV-1a over the name, folded into the registered-message range, so the
    // number depends only on the name and is the same in every process.
    std::uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) {
        h ^= static_cast<unsigned char>(*p);
        h *= 16777619u;
    }
    return 0xC000u + (h % 0x4000u);
}

bool postBroadcastMessage(unsigned int, std::uintptr_t, std::intptr_t) { return true; }

} // namespace platform
