#pragma once

// The names of the four kernel objects of the packet exchange, and the
// command-line options of Propdesk. Both programs use the names exactly as
// they stand here.

#include <string>

namespace ipc {

constexpr const char IPC_REQUEST_MAPPING_NAME[] = "283A968E-5B66-42b7-9763-9BCB350A244A";
constexpr const char IPC_RESULT_MAPPING_NAME[] = "65707D5E-E957-47db-AC39-3C90BBDA0DF5";
constexpr const char IPC_REQUEST_MUTEX_NAME[] = "2E97CDC9-2492-4ccc-82AE-9B8D4523AB7C";
constexpr const char IPC_RESULT_MUTEX_NAME[] = "E73FEB54-71A5-4f9f-922E-8A1E0586B864";
constexpr const char IPC_MESSAGE_NAME[] = "916BEA66-5AFF-4b8b-820C-8775142B220D";

// The four object names as one set. The programs use standard(); a test can
// run an exchange under names of its own so that it never meets a real game.
struct IpcObjectNames {
    std::string requestMapping;
    std::string resultMapping;
    std::string requestMutex;
    std::string resultMutex;

    static IpcObjectNames standard()
    {
        return {IPC_REQUEST_MAPPING_NAME, IPC_RESULT_MAPPING_NAME, IPC_REQUEST_MUTEX_NAME, IPC_RESULT_MUTEX_NAME};
    }
};

// Propdesk's program file, relative to the game's working directory.
constexpr const char PROPDESK_PROGRAM[] = "data/Propdesk";

// The options, one per form.
constexpr const char OPTION_INPUT_STRING[] = "-is";
constexpr const char OPTION_MESSAGE_BOX[] = "-mb";
constexpr const char OPTION_AREA_OPTIONS[] = "-op";
constexpr const char OPTION_SPRITE[] = "-sp";
constexpr const char OPTION_TEXTURE[] = "-tx";
constexpr const char OPTION_ABOUT[] = "-a";
constexpr const char OPTION_FLAGS[] = "-f";
constexpr const char OPTION_DIALOGUE[] = "-d";

} // namespace ipc
