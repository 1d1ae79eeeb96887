/*
 * A form for one area's five file names. loadFromPacket fills the members from a request's
 * AreaOptionsRecord, DoDataExchange binds the five names to their edit fields, and OnOK reads the
 * fields back, checks each name and ends with IDOK. storeToPacket writes the five names into a
 * result record.
 */
#include "propdesk/area_dialog.h"

#include "propdesk/name_check.h"

using namespace platform;

const DialogTemplate& CAreaDialog::dialogTemplate129()
{
    static const DialogTemplate tpl{
        129,
        "Dialog",
        214,
        132,
        false,
        {
            {IDC_CURRENT_FILE, DialogControlKind::Edit, "", 60, 10, 147, 14, "Current File"},
            {IDC_NEXT_FILE, DialogControlKind::Edit, "", 60, 30, 147, 14, "Next File"},
            {IDC_DATAFILE, DialogControlKind::Edit, "", 60, 50, 147, 14, "Datafile"},
            {IDC_PALETTE, DialogControlKind::Edit, "", 60, 70, 147, 14, "Palette"},
            {IDC_FONT, DialogControlKind::Edit, "", 60, 90, 147, 14, "Font"},
            {IDOK, DialogControlKind::DefaultButton, "OK", 101, 111, 50, 14},
            {IDCANCEL, DialogControlKind::Button, "Cancel", 157, 111, 50, 14},
        }};
    return tpl;
}

CAreaDialog::CAreaDialog() : CDialog(dialogTemplate129()) {}

// The title read here only shows if this runs before OnInitDialog, which puts it in the caption.
void CAreaDialog::loadFromPacket(const ipc::IpcPacket& request)
{
    ipc::AreaOptionsRecord r{};
    ipc::getRecord(request, r);
    title = ipc::readText(r.title);
    currentFile = ipc::readText(r.currentFile);
    nextFile = ipc::readText(r.nextFile);
    datafile = ipc::readText(r.datafile);
    palette = ipc::readText(r.palette);
    font = ipc::readText(r.font);
}

void CAreaDialog::storeToPacket(ipc::IpcPacket& result) const
{
    // Value-initialised, so the title, which is not written back, and unused bytes go out as zero.
    ipc::AreaOptionsRecord r{};
    ipc::writeText(r.currentFile, currentFile);
    ipc::writeText(r.nextFile, nextFile);
    ipc::writeText(r.datafile, datafile);
    ipc::writeText(r.palette, palette);
    ipc::writeText(r.font, font);
    ipc::putRecord(result, r);
}

void CAreaDialog::DoDataExchange(std::vector<DialogBinding>& table)
{
    table.push_back(bindText(IDC_CURRENT_FILE, currentFile));
    table.push_back(bindText(IDC_NEXT_FILE, nextFile));
    table.push_back(bindText(IDC_DATAFILE, datafile));
    table.push_back(bindText(IDC_PALETTE, palette));
    table.push_back(bindText(IDC_FONT, font));
}

bool CAreaDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(title);
    model().setFocus(IDC_CURRENT_FILE);
    // False, since focus has already been placed on Current File.
    return false;
}

void CAreaDialog::OnOK()
{
    // On a failed exchange the dialog stays open.
    if (!UpdateData(true))
        return;
    // Checks run in field order and stop at the first rejected name, each held to
    // ipc::MAX_FILE_NAME; any rejection keeps the dialog open.
    if (!acceptFormName(*this, IDC_CURRENT_FILE, "Current File", currentFile, ipc::MAX_FILE_NAME) ||
        !acceptFormName(*this, IDC_NEXT_FILE, "Next File", nextFile, ipc::MAX_FILE_NAME) ||
        !acceptFormName(*this, IDC_DATAFILE, "Datafile", datafile, ipc::MAX_FILE_NAME) ||
        !acceptFormName(*this, IDC_PALETTE, "Palette", palette, ipc::MAX_FILE_NAME) ||
        !acceptFormName(*this, IDC_FONT, "Font", font, ipc::MAX_FILE_NAME))
        return;
    // Reached only once all five names pass.
    EndDialog(IDOK);
}
