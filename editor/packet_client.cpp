#include "editor/packet_client.h"

#include "ipc/ipc_message.h"
#include "ipc/packet_transfer.h"
#include "platform/window_message.h"

#include <cstring>
#include <ctime>
#include <new>
#include <utility>

PropdeskClient* PropdeskClient::instance_ = nullptr;

namespace {

void sleepOneMs()
{
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
}

// A zeroed packet carrying `record` at the start of its payload.
template <typename Record>
ipc::IpcPacket packetWith(const Record& record)
{
    ipc::IpcPacket packet{};
    ipc::putRecord(packet, record);
    return packet;
}

} // namespace

PropdeskClient* PropdeskClient::instance() { return instance_; }

PropdeskClient* PropdeskClient::create()
{
    if (!instance_)
        instance_ = new (std::nothrow) PropdeskClient();
    return instance_;
}

void PropdeskClient::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

PropdeskClient::PropdeskClient(const ipc::IpcObjectNames& names, const std::string& program)
    : names_(names), program_(program)
{
    // Objects left by a game that did not shut down cleanly are dropped, so
    // that this run starts from fresh, zeroed views and unowned mutexes.
    // Objects that another running program still holds are kept: they are
    // shared, as kernel objects of one name are, instead of being taken away
    // from under it.
    platform::SharedMemory::removeIfUnused(names_.requestMapping);
    platform::SharedMemory::removeIfUnused(names_.resultMapping);
    platform::NamedMutex::removeIfUnused(names_.requestMutex);
    platform::NamedMutex::removeIfUnused(names_.resultMutex);

    requestView_.createOrOpen(names_.requestMapping, ipc::IPC_MAPPING_SIZE);
    resultView_.createOrOpen(names_.resultMapping, ipc::IPC_MAPPING_SIZE);
    requestMutex_.createOrOpen(names_.requestMutex);
    resultMutex_.createOrOpen(names_.resultMutex);

    // A view shared with a running program may hold its exchange in flight;
    // only a view this game created is zeroed (it is zero already, but the
    // write also proves the mutex).
    const ipc::IpcPacket empty{};
    if (requestView_.created())
        ipc::writePacket(requestView_, requestMutex_, empty);
    if (resultView_.created())
        ipc::writePacket(resultView_, resultMutex_, empty);
}

PropdeskClient::~PropdeskClient()
{
    requestView_.close();
    resultView_.close();
    requestMutex_.close();
    resultMutex_.close();
    // The last of the programs holding them removes them.
    platform::SharedMemory::removeIfUnused(names_.requestMapping);
    platform::SharedMemory::removeIfUnused(names_.resultMapping);
    platform::NamedMutex::removeIfUnused(names_.requestMutex);
    platform::NamedMutex::removeIfUnused(names_.resultMutex);
}

bool PropdeskClient::isReady() const
{
    return requestView_.isOpen() && resultView_.isOpen() && requestMutex_.isOpen() &&
           resultMutex_.isOpen();
}

bool PropdeskClient::send(ipc::IpcPacket& packet)
{
    const std::int32_t previous = packet.sequence;
    packet.sequence = requestCounter + 1;
    if (!ipc::writePacket(requestView_, requestMutex_, packet)) {
        packet.sequence = previous;
        return false;
    }
    requestCounter = packet.sequence;
    platform::postBroadcastMessage(ipc::ipcMessageId, 0, 0);
    return true;
}

bool PropdeskClient::launch(const std::string& option)
{
    return child_.start(program_, {option});
}

bool PropdeskClient::receive(ipc::IpcPacket& packet)
{
    ipc::IpcPacket answer;
    if (!ipc::readPacket(resultView_, resultMutex_, answer))
        return false;
    if (answer.sequence != packet.sequence)
        return false;
    packet = answer;
    return true;
}

void PropdeskClient::reapEnded()
{
    for (std::size_t i = 0; i < unreaped_.size();) {
        if (unreaped_[i].hasEnded())
            unreaped_.erase(unreaped_.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

bool PropdeskClient::exchange(ipc::IpcPacket& packet, const char* option)
{
    reapEnded();
    // Without all four objects no answer could ever be read: fail at once
    // rather than start Propdesk and wait for it.
    if (!isReady())
        return false;
    if (!send(packet))
        return false;
    if (!launch(option))
        return false;

    bool answered = false;
    for (;;) {
        if (receive(packet)) {
            answered = true;
            break;
        }
        if (child_.hasEnded()) {
            // It may have written its answer just before it ended.
            answered = receive(packet);
            break;
        }
        sleepOneMs();
    }
    // Propdesk ends by itself right after its answer; it is reaped later.
    if (!child_.hasEnded())
        unreaped_.push_back(std::move(child_));
    return answered && packet.result != 0;
}

bool PropdeskClient::inputString(ipc::InputStringRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!exchange(packet, ipc::OPTION_INPUT_STRING))
        return false;
    ipc::InputStringRecord answer;
    ipc::getRecord(packet, answer);
    ipc::writeText(record.text, ipc::readText(answer.text));
    return true;
}

bool PropdeskClient::showMessageBox(const std::string& text, const std::string& caption, std::int32_t style)
{
    ipc::MessageBoxRecord record{};
    ipc::writeText(record.text, text);
    ipc::writeText(record.caption, caption);
    record.style = style;
    ipc::IpcPacket packet = packetWith(record);
    return exchange(packet, ipc::OPTION_MESSAGE_BOX);
}

bool PropdeskClient::editAreaOptions(ipc::AreaOptionsRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!exchange(packet, ipc::OPTION_AREA_OPTIONS))
        return false;
    ipc::getRecord(packet, record);
    return true;
}

bool PropdeskClient::editSprite(ipc::SpriteRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!exchange(packet, ipc::OPTION_SPRITE))
        return false;
    ipc::getRecord(packet, record);
    return true;
}

bool PropdeskClient::editTexture(ipc::TextureRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!exchange(packet, ipc::OPTION_TEXTURE))
        return false;
    ipc::getRecord(packet, record);
    return true;
}

bool PropdeskClient::editFlagsAndTriggers(ipc::FlagsRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!exchange(packet, ipc::OPTION_FLAGS))
        return false;
    ipc::getRecord(packet, record);
    return true;
}

bool PropdeskClient::editDialogue(ipc::DialogueRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!exchange(packet, ipc::OPTION_DIALOGUE))
        return false;
    ipc::getRecord(packet, record);
    return true;
}
