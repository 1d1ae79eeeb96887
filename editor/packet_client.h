#pragma once

// The game's side of the packet exchange with Propdesk: it owns the two shared
// views and their mutexes for the whole run, and offers one blocking command
// per form. Each command writes a request, starts Propdesk with the form's
// option, polls every millisecond for the matching answer and hands it back.
// A command returns false for Cancel, and also when the exchange cannot run,
// Propdesk ends without a matching answer, or the game is asked to end (a
// termination signal) while it waits; the caller's record is then left
// exactly as it was. Propdesk is killed by the kernel when the game ends.

#include <cstdint>
#include <string>
#include <vector>

#include "ipc/ipc_names.h"
#include "ipc/ipc_packet.h"
#include "platform/named_mutex.h"
#include "platform/process.h"
#include "platform/shared_memory.h"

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

    // True when both views and both mutexes were set up.
    bool isReady() const;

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
    // One whole exchange: send, launch, poll. True with `packet` holding the
    // answer when an answer with the request's number arrived and says OK.
    bool exchange(ipc::IpcPacket& packet, const char* option);

    ipc::IpcObjectNames names_;
    std::string program_;
    platform::SharedMemory requestView_;
    platform::SharedMemory resultView_;
    platform::NamedMutex requestMutex_;
    platform::NamedMutex resultMutex_;
    platform::ChildProcess child_;
    std::vector<platform::ChildProcess> unreaped_;

    static PropdeskClient* instance_;
};
