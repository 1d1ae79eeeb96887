#include "editor/propdesk_client.h"

#include "editor/answer_checks.h"
#include "ipc/ipc_message.h"
#include "ipc/packet_transfer.h"
#include "platform/termination.h"
#include "platform/timed_wait.h"
#include "platform/window_message.h"

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

PropdeskClient* PropdeskClient::instance_ = nullptr;

namespace {

void sleepOneMs() { platform::sleepMs(1); }

// A zeroed packet carrying `record` at the start of its payload.
template <typename Record>
ipc::IpcPacket packetWith(const Record& record)
{
    ipc::IpcPacket packet{};
    ipc::putRecord(packet, record);
    return packet;
}

// What the emergency release needs, kept where a signal handler or a thread
// that ends the process can read it without locks: the descriptors of the
// client's four objects, their paths, and the Propdesk processes it started
// that have not been reaped.
constexpr int OBJECT_COUNT = 4;
constexpr int CHILD_SLOTS = 8;
constexpr std::size_t PATH_SIZE = 128;

struct EmergencyObjects {
    std::atomic<int> fds[OBJECT_COUNT];
    char paths[OBJECT_COUNT][PATH_SIZE];
    std::atomic<pid_t> children[CHILD_SLOTS];
};
EmergencyObjects emergency{};
std::atomic<const PropdeskClient*> emergencyOwner{nullptr};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free,
              "read by the emergency release");

void rememberChild(pid_t pid)
{
    for (auto& slot : emergency.children) {
        pid_t none = 0;
        if (slot.compare_exchange_strong(none, pid))
            return;
    }
}

void forgetChild(pid_t pid)
{
    for (auto& slot : emergency.children) {
        pid_t p = pid;
        slot.compare_exchange_strong(p, 0);
    }
}

constexpr std::int64_t NUMBER_EPOCH_S = 1767225600; // 2026-01-01 00:00:00 UTC
constexpr std::int64_t NUMBER_PERIOD = 2000000000;  // about 23 days of milliseconds

} // namespace

std::int32_t PropdeskClient::numberClock()
{
    const platform::WallTime now = platform::wallClock();
    std::int64_t ms = (now.seconds - NUMBER_EPOCH_S) * 1000 + now.nanoseconds / 1000000;
    ms %= NUMBER_PERIOD;
    if (ms < 0)
        ms += NUMBER_PERIOD;
    return static_cast<std::int32_t>(ms);
}

void PropdeskClient::releaseObjectsNow()
{
    // Propdesk processes of this game hold the objects too: end them first
    // (the kernel lets go of their locks when they die).
    for (auto& slot : emergency.children) {
        const pid_t pid = slot.load();
        if (pid > 0)
            platform::killAndReapNow(pid);
    }
    // An object is removed only when no other program holds it: turning our
    // own shared lock into an exclusive one succeeds only then.
    for (int i = 0; i < OBJECT_COUNT; ++i) {
        platform::removeHeldObjectIfSoleNow(emergency.fds[i].load(), emergency.paths[i]);
    }
}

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
    // Wakes the wait for an answer as soon as anyone writes the result view.
    resultWatch_.watch(names_.resultMapping);
    requestMutex_.createOrOpen(names_.requestMutex);
    resultMutex_.createOrOpen(names_.resultMutex);
    requestCounter = numberClock();

    // The newest client is the one an ending process releases.
    const std::string paths[OBJECT_COUNT] = {
        platform::sharedObjectPath(names_.requestMapping), platform::sharedObjectPath(names_.resultMapping),
        platform::sharedObjectPath(names_.requestMutex), platform::sharedObjectPath(names_.resultMutex)};
    const int fds[OBJECT_COUNT] = {requestView_.fd(), resultView_.fd(), requestMutex_.fd(), resultMutex_.fd()};
    emergencyOwner.store(this);
    for (int i = 0; i < OBJECT_COUNT; ++i) {
        emergency.fds[i].store(-1);
        if (paths[i].size() < PATH_SIZE) {
            std::memset(emergency.paths[i], 0, PATH_SIZE);
            std::memcpy(emergency.paths[i], paths[i].data(), paths[i].size());
            emergency.fds[i].store(fds[i]);
        }
    }
    platform::setEmergencyRelease(releaseObjectsNow);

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
    const PropdeskClient* self = this;
    if (emergencyOwner.compare_exchange_strong(self, nullptr)) {
        platform::setEmergencyRelease(nullptr);
        for (auto& fd : emergency.fds)
            fd.store(-1);
    }
    // Propdesk processes that answered are ending by themselves; one that is
    // still running when the game ends has nobody to answer. Either way none
    // may keep the objects from being removed, and none is waited for: the
    // game's exit is bounded, and a busy machine can keep an answered
    // Propdesk alive past that bound, which would leave the objects behind.
    child_.kill();
    reapEnded();
    for (platform::ChildProcess& c : unreaped_) {
        forgetChild(c.pid());
        c.kill();
    }
    forgetChild(child_.pid());
    unreaped_.clear();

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
    return requestView_.isOpen() && resultView_.isOpen() && requestMutex_.isOpen() && resultMutex_.isOpen();
}

bool PropdeskClient::send(ipc::IpcPacket& packet)
{
    // The number goes above every number this game used, every number the
    // views hold (another program may share them) and the number clock, so
    // that no answer already given, and no Propdesk still holding an older
    // request, can ever carry it.
    std::int32_t after = requestCounter;
    ipc::IpcPacket answer;
    ipc::Transfer how = ipc::Transfer::DONE;
    if (ipc::readPacket(resultView_, resultMutex_, answer, &how) && answer.sequence > after)
        after = answer.sequence;
    // No answer could be read from a damaged result view: nothing is asked.
    if (how == ipc::Transfer::DAMAGED)
        return failedTransfer(how);
    const std::int32_t clock = numberClock();
    if (clock > after)
        after = clock;
    const std::int32_t previous = packet.sequence;
    if (!ipc::writeRequestPacket(requestView_, requestMutex_, packet, after, &how)) {
        packet.sequence = previous;
        return failedTransfer(how);
    }
    requestCounter = packet.sequence;
    // A number is used only once the clock has reached it, so a run that
    // starts later (its numbers start above the clock) never repeats one.
    // Requests come far slower than one a millisecond, so this hardly waits.
    for (int waited = 0; waited < 3 && numberClock() < packet.sequence; ++waited)
        sleepOneMs();
    platform::postBroadcastMessage(ipc::ipcMessageId, 0, 0);
    return true;
}

bool PropdeskClient::launch(const std::string& option)
{
    if (!child_.start(program_, {option})) {
        fault = ExchangeFault::NOT_STARTED;
        return false;
    }
    rememberChild(child_.pid());
    return true;
}

bool PropdeskClient::receive(ipc::IpcPacket& packet)
{
    ipc::IpcPacket answer;
    ipc::Transfer how = ipc::Transfer::DONE;
    if (!ipc::readPacket(resultView_, resultMutex_, answer, &how)) {
        // A busy mutex is tried again on the next pass; a damaged view or
        // mutex stays damaged.
        if (how == ipc::Transfer::DAMAGED)
            failedTransfer(how);
        return false;
    }
    if (answer.sequence != packet.sequence)
        return false;
    packet = answer;
    return true;
}

void PropdeskClient::reapEnded()
{
    for (std::size_t i = 0; i < unreaped_.size();) {
        if (unreaped_[i].hasEnded()) {
            forgetChild(unreaped_[i].pid());
            unreaped_.erase(unreaped_.begin() + static_cast<std::ptrdiff_t>(i));
        } else
            ++i;
    }
}

bool PropdeskClient::failedTransfer(ipc::Transfer how)
{
    switch (how) {
    case ipc::Transfer::DAMAGED: fault = ExchangeFault::DAMAGED; break;
    case ipc::Transfer::NOT_OPEN: fault = ExchangeFault::NOT_SET_UP; break;
    default: fault = ExchangeFault::LOCKED; break;
    }
    return false;
}

bool PropdeskClient::refuse(const std::string& problem)
{
    fault = ExchangeFault::REFUSED;
    faultDetail = problem;
    // The answer may have come from another program while the form is still
    // open: that form has nobody left to answer.
    for (platform::ChildProcess& c : unreaped_) {
        forgetChild(c.pid());
        c.kill();
    }
    unreaped_.clear();
    return false;
}

std::string PropdeskClient::faultMessage() const
{
    switch (fault) {
    case ExchangeFault::NONE: return std::string();
    case ExchangeFault::NOT_SET_UP: return "No form: the exchange with Propdesk could not be set up.";
    case ExchangeFault::DAMAGED: return "No form: the exchange with Propdesk is damaged.";
    case ExchangeFault::LOCKED: return "No form: the exchange with Propdesk is locked.";
    case ExchangeFault::NOT_STARTED: return "No form: " + program_ + " could not be started.";
    case ExchangeFault::ENDED_WITHOUT_ANSWER: return "The form program ended without an answer.";
    case ExchangeFault::REFUSED: return "Answer refused: " + faultDetail;
    case ExchangeFault::ENDING: return "No form: the game is ending.";
    }
    return std::string();
}

void PropdeskClient::waitForChange()
{
    // Sleep until the result view is written (or cut, or removed) or
    // Propdesk has gone, and at most a bounded time, after which a
    // termination signal taken by another thread is noticed. Without a way
    // to sleep on both, look again after a millisecond.
    constexpr int TERMINATION_LOOK_MS = 20;
    if (child_.endFd() < 0 || resultWatch_.fd() < 0) {
        sleepOneMs();
        return;
    }
    platform::waitForEitherReadable(child_.endFd(), resultWatch_.fd(), TERMINATION_LOOK_MS);
    resultWatch_.drain();
}

bool PropdeskClient::request(ipc::IpcPacket& packet, const char* option)
{
    fault = ExchangeFault::NONE;
    faultDetail.clear();
    reapEnded();
    // Without all four objects no answer could ever be read: fail at once
    // rather than start Propdesk and wait for it. A game that is ending
    // (a termination signal) shows no more forms.
    if (!isReady()) {
        fault = ExchangeFault::NOT_SET_UP;
        return false;
    }
    if (platform::terminationRequested()) {
        fault = ExchangeFault::ENDING;
        return false;
    }
    // Changes seen before this request are not its answer.
    resultWatch_.drain();
    if (!send(packet))
        return false;
    if (!launch(option))
        return false;

    bool answered = false;
    for (;;) {
        if (platform::terminationRequested()) {
            // The game ends as if the form had been cancelled.
            fault = ExchangeFault::ENDING;
            break;
        }
        if (receive(packet)) {
            answered = true;
            break;
        }
        if (fault != ExchangeFault::NONE)
            break; // the result view or its mutex was damaged meanwhile
        if (child_.hasEnded()) {
            // It may have written its answer just before it ended.
            answered = receive(packet);
            if (!answered && fault == ExchangeFault::NONE)
                fault = ExchangeFault::ENDED_WITHOUT_ANSWER;
            break;
        }
        waitForChange();
    }
    if (answered) {
        const std::string problem = answer_checks::packetProblem(packet);
        if (!problem.empty())
            answered = refuse(problem);
    }
    // A Propdesk whose form is still open has nobody left to answer: an
    // ending game, an exchange that broke, an answer that someone else wrote.
    if (!answered && !child_.hasEnded()) {
        forgetChild(child_.pid());
        child_.kill();
    }
    // Propdesk ends by itself right after its answer; it is reaped later.
    if (!child_.hasEnded())
        unreaped_.push_back(std::move(child_));
    else
        forgetChild(child_.pid());
    return answered && packet.result != 0;
}

template <typename Record>
bool PropdeskClient::editWhole(Record& record, const char* option)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!request(packet, option))
        return false;
    Record answer;
    ipc::getRecord(packet, answer);
    const std::string problem = answer_checks::answerProblem(record, answer);
    if (!problem.empty())
        return refuse(problem);
    record = answer;
    return true;
}

bool PropdeskClient::inputString(ipc::InputStringRecord& record)
{
    ipc::IpcPacket packet = packetWith(record);
    if (!request(packet, ipc::OPTION_INPUT_STRING))
        return false;
    ipc::InputStringRecord answer;
    ipc::getRecord(packet, answer);
    const std::string problem = answer_checks::answerProblem(record, answer);
    if (!problem.empty())
        return refuse(problem);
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
    return request(packet, ipc::OPTION_MESSAGE_BOX);
}

bool PropdeskClient::editAreaOptions(ipc::AreaOptionsRecord& record)
{
    return editWhole(record, ipc::OPTION_AREA_OPTIONS);
}

bool PropdeskClient::editSprite(ipc::SpriteRecord& record) { return editWhole(record, ipc::OPTION_SPRITE); }

bool PropdeskClient::editTexture(ipc::TextureRecord& record) { return editWhole(record, ipc::OPTION_TEXTURE); }

bool PropdeskClient::editFlagsAndTriggers(ipc::FlagsRecord& record) { return editWhole(record, ipc::OPTION_FLAGS); }

bool PropdeskClient::editDialogue(ipc::DialogueRecord& record) { return editWhole(record, ipc::OPTION_DIALOGUE); }
