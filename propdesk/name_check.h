#pragma once

// A form's check of a name typed into one of its edits (ipc/form_names.h):
// a name that cannot be used is refused on the form, with a message that says
// why, the focus on its edit and the text selected, and the form stays open.

#include <string>

#include "ipc/form_names.h"
#include "platform/dialog.h"

inline bool acceptFormName(platform::CDialog& dialog, int control, const std::string& label,
                           const std::string& name, std::size_t maxLength)
{
    const std::string message = ipc::nameMessage(label, name, maxLength);
    if (message.empty())
        return true;
    platform::showMessageBox(message, "Propdesk", platform::MessageBoxStyle::Ok);
    dialog.model().setFocus(control);
    dialog.model().selectText(control, 0, -1);
    return false;
}
