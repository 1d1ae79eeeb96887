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

// Where the game opens every file a form names: "data/" + the name.
constexpr const char* DATA_FOLDER = "data";

// The "..." button beside a form's file edit: the file-open dialog opens in
// data/ with `filter`. A file picked there gives its bare name in `name`; one
// picked anywhere else has no such name and is refused by the rule above, as
// a typed one is, with `name` kept. False when nothing was taken.
inline bool pickDataFileName(platform::CDialog& dialog, int control, const std::string& label,
                             const std::string& filter, std::size_t maxLength, std::string& name)
{
    std::string path;
    if (!platform::chooseFileToOpen(DATA_FOLDER, filter, path))
        return false;
    const std::string picked = platform::nameInFolder(path, DATA_FOLDER);
    if (!acceptFormName(dialog, control, label, picked, maxLength))
        return false;
    name = picked;
    return true;
}
