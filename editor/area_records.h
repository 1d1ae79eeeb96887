#pragma once

// The flags-and-triggers record and the dialogue record: conversions between
// the flag manager / dialogue panel and the records Propdesk's "-f" and "-d"
// forms edit, and the two exchanges as the editor runs them.

#include <string>

#include "ipc/ipc_packet.h"

// Zeroes the record and fills it from the flag manager: the initial flags and
// the triggers in evaluation order. Triggers beyond the record's 30 and
// conditions beyond a trigger's 10 are left out. Nothing but zeroes without a
// flag manager.
void makeFlagsRecord(ipc::FlagsRecord& record);
// Writes the record into the flag manager: the initial flags (the current
// flags stay until the next restore) and a new set of triggers in the
// record's order. Counts are clamped to the record's arrays; a mode number
// that names no mode reads as WEAK.
void applyFlagsRecord(const ipc::FlagsRecord& record);

// Zeroes the record and fills it from the dialogue panel: `disabled`, the
// title the editor shows on the form and the script with CR LF line ends
// (whole pages while they fit, with room left for the ';' the form appends).
void makeDialogueRecord(ipc::DialogueRecord& record);
// Writes the record into the dialogue panel: `disabled`, and the script,
// which replaces every page.
void applyDialogueRecord(const ipc::DialogueRecord& record);

// The editor's key 4: the flags and triggers of the area in the "-f" form,
// carrying the area's file name; applied on OK. What the record cannot carry
// is kept: conditions beyond a trigger's 10 stay on that trigger when it
// still sets the same flag, and triggers beyond the 30 follow the answered
// ones. True on OK.
bool editFlagsExchange(const std::string& areaFile);
// The editor's key 5: the dialogue in the "-d" form; applied on OK. Pages
// that did not fit the record are kept after the edited ones. True on OK.
bool editDialogueExchange();
