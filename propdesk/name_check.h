#pragma once

// A form's check of a name typed into one of its edits (ipc/form_names.h):
// a name that cannot be used is refused on the form, with a message that says
// why, the focus on its edit and the text selected, and the form stays open.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "ipc/form_names.h"
#include "platform/dialog.h"

inline bool acceptFormName(platform::CDialog& dialog, int control, const std::string& label, const std::string& name,
                           std::size_t maxLength)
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

// Refuses a picked file on the form: `shown` in the message box, `told` (the
// same with the name's own bytes) on one line of standard error.
inline void refusePick(platform::CDialog& dialog, int control, const std::string& shown, const std::string& told)
{
    std::string line = told;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    std::fprintf(stderr, "Propdesk: %s\n", line.c_str());
    platform::showMessageBox(shown, "Propdesk", platform::MessageBoxStyle::Ok);
    dialog.model().setFocus(control);
    dialog.model().selectText(control, 0, -1);
}

// Why the file that the game would open for a picked name cannot be taken, or
// empty when it can: it has gone since the chooser listed it, or it is a folder.
inline std::string pickedFileProblem(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? "no such file" : std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return "is a folder, not a file";
    return std::string();
}

// The "..." button beside a form's file edit: the file-open dialog opens in
// data/ with `filter`. A file picked there gives its bare name in `name`; one
// picked anywhere else has no such name and is refused by the rule above, as
// a typed one is, with `name` kept. A name is taken exactly as the file
// system gives it, or not at all: one that the form's 8-bit text cannot hold
// as it is, and a file that is not there (any more), are refused with a
// message that names them. False when nothing was taken.
inline bool pickDataFileName(platform::CDialog& dialog, int control, const std::string& label,
                             const std::string& filter, std::size_t maxLength, std::string& name)
{
    std::string path;
    if (!platform::chooseFileToOpen(DATA_FOLDER, filter, path))
        return false;
    const std::string picked = platform::nameInFolder(path, DATA_FOLDER);
    if (!acceptFormName(dialog, control, label, picked, maxLength))
        return false;
    const std::string shown = platform::fileNameForMessage(picked);
    const std::string opened = std::string(DATA_FOLDER) + "/";
    const std::string problem = pickedFileProblem(opened + picked);
    if (!problem.empty()) {
        refusePick(dialog, control, label + ": " + opened + shown + ": " + problem + ".",
                   label + ": " + opened + picked + ": " + problem + ".");
        return false;
    }
    if (!platform::textShowsFileName(picked)) {
        const std::string why = "\" cannot be carried exactly:\nits characters beyond ASCII "
                                "would reach the game as other bytes.\nRename the file.";
        refusePick(dialog, control, label + ": the name \"" + shown + why, label + ": the name \"" + picked + why);
        return false;
    }
    name = picked;
    return true;
}
