/*
 * Runs the one-line file prompt. loadFromPacket takes the title, filter and starting text; OnOK
 * checks the typed name before copying it into text; and storeToPacket answers with text alone.
 * Cancel clears text, so a cancelled prompt answers with an empty string.
 */
#include "propdesk/input_string_dialog.h"

#include "propdesk/about_dialog.h"
#include "propdesk/name_check.h"

using namespace platform;

const char* const CInputStringDialog::ABOUT_MENU_TEXT = "&About Propdesk...";

namespace {
// What a refused name's message calls the edit.
const char* const NAME_LABEL = "File";
} // namespace

const DialogTemplate& CInputStringDialog::dialogTemplate102()
{
    static const DialogTemplate tpl{102,
                                    "Propdesk",
                                    258,
                                    46,
                                    true,
                                    {
                                        {IDC_TEXT, DialogControlKind::Edit, "", 7, 7, 222, 14},
                                        {IDC_BROWSE, DialogControlKind::Button, "...", 233, 7, 18, 14},
                                        {IDOK, DialogControlKind::DefaultButton, "OK", 145, 26, 50, 14},
                                        {IDCANCEL, DialogControlKind::Button, "Cancel", 201, 26, 50, 14},
                                    }};
    return tpl;
}

CInputStringDialog::CInputStringDialog() : CDialog(dialogTemplate102()) {}

void CInputStringDialog::loadFromPacket(const ipc::IpcPacket& request)
{
    ipc::InputStringRecord r{};
    ipc::getRecord(request, r);
    title = ipc::readText(r.title);
    filter = ipc::readText(r.filter);
    text = ipc::readText(r.text);
}

void CInputStringDialog::storeToPacket(ipc::IpcPacket& result) const
{
    ipc::InputStringRecord r{};
    ipc::writeText(r.text, text); // a longer text is cut to the field
    ipc::putRecord(result, r);
}

void CInputStringDialog::DoDataExchange(std::vector<DialogBinding>& table)
{
    table.push_back(bindText(IDC_TEXT, editValue));
}

bool CInputStringDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (ABOUT_MENU_TEXT[0] != '\0')
        AppendSystemMenuItem(IDM_ABOUTBOX, ABOUT_MENU_TEXT);
    SetIcon(DIALOG_ICON_PROGRAM);
    SetWindowText(title);
    // The edit is filled directly and its whole text selected, so typing replaces it; editValue
    // gets the edit's text from UpdateData(true) in OnOK.
    model().setText(IDC_TEXT, text);
    model().setFocus(IDC_TEXT);
    model().selectText(IDC_TEXT, 0, static_cast<int>(text.size()));
    return false;
}

void CInputStringDialog::OnOK()
{
    UpdateData(true);
    // Every prompt of this form asks for a file under data/.
    if (!acceptFormName(*this, IDC_TEXT, NAME_LABEL, editValue, ipc::MAX_FILE_NAME))
        return;
    // text takes the edit's value only once the name passes the check.
    text = editValue;
    EndDialog(IDOK);
}

void CInputStringDialog::OnCancel()
{
    // Clearing text makes storeToPacket answer with an empty string.
    text.clear();
    EndDialog(IDCANCEL);
}

void CInputStringDialog::OnCommand(int id, DialogEvent event)
{
    if (id == IDC_BROWSE && event == DialogEvent::Clicked)
        OnBrowse();
}

void CInputStringDialog::OnBrowse()
{
    // editValue changes only when a pick is taken; after a refusal the edit keeps its text.
    if (pickDataFileName(*this, IDC_TEXT, NAME_LABEL, filter, ipc::MAX_FILE_NAME, editValue))
        model().setText(IDC_TEXT, editValue);
}

void CInputStringDialog::OnSysCommand(unsigned command)
{
    // The low four bits are masked off before the comparison, so 0x13 still matches IDM_ABOUTBOX
    // (0x10); no other command is handled here.
    if ((command & ~0xFu) == IDM_ABOUTBOX) {
        CAboutDialog about;
        about.DoModal();
    }
}
