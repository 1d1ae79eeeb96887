// Propdesk's side of the packets: a request packet as the game writes it, read
// by each of Propdesk's forms; the form is accepted at once (and closed when
// it keeps itself open) and writes its result packet. The first byte chooses
// the form, the rest fills the request's payload.

#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "platform/dialog_headless.h"
#include "propdesk/propdesk_app.h"

namespace {

const char* const OPTIONS[] = {
    ipc::OPTION_INPUT_STRING, ipc::OPTION_MESSAGE_BOX, ipc::OPTION_AREA_OPTIONS, ipc::OPTION_SPRITE,
    ipc::OPTION_TEXTURE,      ipc::OPTION_ABOUT,       ipc::OPTION_FLAGS,        ipc::OPTION_DIALOGUE,
};
constexpr int OPTION_COUNT = sizeof OPTIONS / sizeof OPTIONS[0];

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (int i = 0; i < OPTION_COUNT; ++i) {
        fuzz::writeSeed(std::string("empty") + OPTIONS[i], std::string(1, char(i)));
        std::string text(1, char(i));
        for (int k = 0; k < 400; ++k)
            text += char("0123456789 ABC-\n"[k % 16]);
        fuzz::writeSeed(std::string("text") + OPTIONS[i], text);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const char* option = OPTIONS[data[0] % OPTION_COUNT];
    ipc::IpcPacket request{};
    request.sequence = 1;
    std::memcpy(request.payload, data + 1, size - 1 < sizeof request.payload ? size - 1 : sizeof request.payload);
    ipc::IpcPacket result{};
    platform::HeadlessDialogScope ui;
    ui.files.path = "data/101.lvl";
    for (int i = 0; i < 3; ++i)
        ui.runner.push([](platform::HeadlessSession& s) {
            s.pressOk();
            if (!s.ended())
                s.pressCancel();
            s.close();
        });
    runPropdeskForm(option, request, result);
    return 0;
}
