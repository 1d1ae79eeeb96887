#pragma once

// The game's side of the packet exchange with Propdesk: it owns the two shared
// views and their mutexes for the whole run, and offers one blocking command
// per form. Each command writes a request, starts Propdesk with the form's
// option, sleeps until the answer is written or Propdesk has ended, and hands
// the answer back once every field of it has passed its check. A command
// returns false for Cancel, and also when the exchange cannot run, Propdesk
// ends without a matching answer, the answer is refused, or the game is asked
// to end (a termination signal) while it waits; the caller's record is then
// left exactly as it was, and `fault` says which of these it was. Propdesk
// is killed by the kernel when the game ends.

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "ipc/packet_transfer.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

// Why the last command returned false other than by Cancel.
enum class ExchangeFault {
    NONE,                 // it ran: OK, or Cancel
    NOT_SET_UP,           // the views or mutexes could not be made at start-up
    DAMAGED,              // a view or mutex was cut short or written over
    LOCKED,               // a mutex could not be had within its wait
    NOT_STARTED,          // Propdesk could not be started
    ENDED_WITHOUT_ANSWER, // Propdesk ended (or was killed) without answering
    REFUSED,              // the answer failed its check (see faultDetail)
    ENDING,               // the game is being ended
};

class PropdeskClient {
public:
    static PropdeskClient* instance();
    // Allocates and constructs the client on the standard object names; the
    // instance stays null when the allocation fails.
    static PropdeskClient* create();
    // Destructs and frees the client and clears the instance; tolerates a
    // client that was never created.
    static void destroy();

    // Removes stale objects of these names (those no running program holds),
    // creates or opens the two views and the two mutexes and zeroes the views
    // it created. `program` is started for every command.
    explicit PropdeskClient(const ipc::IpcObjectNames& names = ipc::IpcObjectNames::standard(),
                            const std::string& program = ipc::PROPDESK_PROGRAM);
    // Closes the views and mutexes and removes the objects unless another
    // running program still holds them.
    ~PropdeskClient();
    PropdeskClient(const PropdeskClient&) = delete;
    PropdeskClient& operator=(const PropdeskClient&) = delete;

    // The commands. True on OK.
    // On OK only `text` is copied back; `title` and `filter` stay as they were.
    bool inputString(ipc::InputStringRecord& record);
    // `style` 1: OK and Cancel; anything else: OK alone.
    bool showMessageBox(const std::string& text, const std::string& caption, std::int32_t style);
    // On OK the whole record is copied back (its `title`, and `typeSelectable`
    // or `idEditable`, come back 0: set them again before the next exchange).
    bool editAreaOptions(ipc::AreaOptionsRecord& record);
    bool editSprite(ipc::SpriteRecord& record);
    bool editTexture(ipc::TextureRecord& record);
    bool editFlagsAndTriggers(ipc::FlagsRecord& record);
    bool editDialogue(ipc::DialogueRecord& record);

    // The exchange's steps.
    // Numbers the packet above requestCounter, the number clock and the
    // numbers the two views hold (a program sharing them may have numbered
    // requests), writes
    // it into the request view, then posts the message. False when the
    // request mutex cannot be taken within 200 ms: nothing written, no number
    // used.
    bool send(ipc::IpcPacket& packet);
    // Starts Propdesk with `option` as its one argument. False when it cannot
    // be started.
    bool launch(const std::string& option);
    // Copies the result view; true, with `packet` replaced by it, when its
    // `sequence` equals the packet's; false otherwise or when the result mutex
    // cannot be taken within 200 ms.
    bool receive(ipc::IpcPacket& packet);

    // One whole exchange, the path every command takes: send, launch, wait.
    // True with `packet` holding the answer when an answer with the request's
    // number arrived, passed the packet check and says OK.
    bool request(ipc::IpcPacket& packet, const char* option);

    // True when both views and both mutexes were set up.
    bool isReady() const;

    // Why the last command failed (NONE after OK or Cancel), and for REFUSED
    // the field that failed its check.
    ExchangeFault fault = ExchangeFault::NONE;
    std::string faultDetail;
    // The sentence the editor shows the designer for `fault`; empty for NONE.
    std::string faultMessage() const;

    // Reaps the Propdesk processes that ended after their answer (they end by
    // themselves right after it); never waits. The editor calls it every
    // tick, so none is left a zombie until the next form.
    void reapEnded();

    // The number clock: milliseconds since the start of 2026, modulo about
    // 23 days. A run's first number is above the clock at its start, and a
    // number is used only once the clock has reached it, so request numbers
    // never repeat across runs of the game.
    static std::int32_t numberClock();

    // Ends this game's Propdesk processes and removes the objects that no
    // other program holds. Makes only async-signal-safe calls: it runs when
    // the process is being ended (a termination signal that was not obeyed in
    // time, or a lost display).
    static void releaseObjectsNow();

    // The last sequence number that send used; numberClock() at
    // construction.
    std::int32_t requestCounter = 0;

private:
    // The copy back of a whole-record command after its check.
    template <typename Record>
    bool editWhole(Record& record, const char* option);
    // Notes a refused answer; false.
    bool refuse(const std::string& problem);
    // Notes a copy that failed; false.
    bool failedTransfer(ipc::Transfer how);
    // Sleeps until the result view changes, Propdesk ends or a bounded time
    // has passed.
    void waitForChange();

    ipc::IpcObjectNames names_;
    std::string program_;
    platform::SharedMemory requestView_;
    platform::SharedMemory resultView_;
    platform::NamedMutex requestMutex_;
    platform::NamedMutex resultMutex_;
    platform::ObjectChangeWatch resultWatch_;
    platform::ChildProcess child_;
    std::vector<platform::ChildProcess> unreaped_;

    static PropdeskClient* instance_;
};
