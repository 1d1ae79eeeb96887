/*
 * Holds the about box's fixed layout: one template, built on the first call and handed to every
 * CAboutDialog by its constructor.
 */
#include "propdesk/about_dialog.h"

using namespace platform;

const DialogTemplate& CAboutDialog::dialogTemplate100()
{
    // Function-local static, so the template is built once and shared by every dialog that is made
    // from it.
    static const DialogTemplate tpl{
        100,
        "About Propdesk",
        235,
        55,
        true,
        {
            {IDSTATIC, DialogControlKind::Icon, "", 11, 14, 21, 20},
            {IDSTATIC, DialogControlKind::Label, "Propdesk Version 1.0", 40, 10, 119, 8},
            {IDSTATIC, DialogControlKind::Label, "The level editor's forms.", 40, 25, 119, 8},
            {IDOK, DialogControlKind::DefaultButton, "OK", 178, 7, 50, 14},
        }};
    return tpl;
}

CAboutDialog::CAboutDialog() : CDialog(dialogTemplate100()) {}
