/*
 * Runs the dialogue form. loadFromPacket fills the title, the enabled flag and the script from a
 * DialogueRecord, and storeToPacket writes the flag and the script back. Clicking the check box
 * re-reads the controls and greys or ungreys the script edit, which keeps its text either way.
 */
#include "propdesk/dialogue_dialog.h"

using namespace platform;

const DialogTemplate& CDialogueDialog::dialogTemplate136()
{
    static const DialogTemplate tpl{
        136,
        "Edit Dialogue",
        340,
        274,
        false,
        {
            {IDC_DIALOGUE_ENABLED, DialogControlKind::CheckBox, "Dialogue Enabled", 7, 7, 90, 10},
            {IDC_SCRIPT, DialogControlKind::MultiLineEdit, "", 7, 22, 326, 225},
            {IDOK, DialogControlKind::Button, "OK", 227, 253, 50, 14},
            {IDCANCEL, DialogControlKind::Button, "Cancel", 283, 253, 50, 14},
        }};
    return tpl;
}

CDialogueDialog::CDialogueDialog() : CDialog(dialogTemplate136()) {}

void CDialogueDialog::loadFromPacket(const ipc::IpcPacket& request)
{
    ipc::DialogueRecord r{};
    ipc::getRecord(request, r);
    title = ipc::readText(r.title);
    // The record stores the inverse: disabled 0 gives enabled 1, and any nonzero value gives 0.
    enabled = r.disabled == 0 ? 1 : 0;
    script = ipc::readText(r.text);
}

void CDialogueDialog::storeToPacket(ipc::IpcPacket& result) const
{
    ipc::DialogueRecord r{};
    // The answer carries the flag and the script only; r.title stays zeroed.
    r.disabled = enabled == 0 ? 1 : 0;
    // The ';' ends the last page; a script too long for it and the ';' is cut
    // so that the ';' still fits.
    constexpr size_t room = sizeof r.text - 2;
    // With a 100-byte field, room is 98, so a 120-character script keeps its first 98 characters
    // plus the ';', 99 in all.
    ipc::writeText(r.text, (script.size() > room ? script.substr(0, room) : script) + ";");
    ipc::putRecord(result, r);
}

void CDialogueDialog::DoDataExchange(std::vector<DialogBinding>& table)
{
    table.push_back(bindCheck(IDC_DIALOGUE_ENABLED, enabled));
    table.push_back(bindText(IDC_SCRIPT, script));
}

bool CDialogueDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(title);
    model().setEnabled(IDC_SCRIPT, enabled != 0);
    return true;
}

void CDialogueDialog::OnCommand(int id, DialogEvent event)
{
    if (id == IDC_DIALOGUE_ENABLED && event == DialogEvent::Clicked)
        OnDialogueEnabled();
}

void CDialogueDialog::OnDialogueEnabled()
{
    UpdateData(true);
    model().setEnabled(IDC_SCRIPT, enabled != 0);
}
