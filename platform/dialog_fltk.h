#pragma once

// The FLTK binding: builds widgets from a dialog's template, mirrors model and
// widgets both ways, runs the modal loop; FLTK message boxes and file chooser.
#include "platform/dialog_services.h"

#include <string>
#include <vector>

namespace platform {

class FltkDialogRunner : public DialogRunner {
public:
    int runModal(CDialog& dialog) override;
};

class FltkMessageBoxer : public MessageBoxer {
public:
    int show(const std::string& text, const std::string& caption, MessageBoxStyle style) override;
};

class FltkFileOpenDialog : public FileOpenDialog {
public:
    bool chooseFile(const FileOpenRequest& request, std::string& path) override;
};

// Installs the FLTK runner, message box and file dialog (process-wide).
void useFltkDialogServices();

// FLTK's widgets hold UTF-8; the dialogs hold 8-bit (ISO 8859-1) text. A
// character that has no 8-bit form comes back as '?' (the edits refuse to
// take one: typed or pasted, it is told in a message and left out).
std::string textToUtf8(const std::string& text);
std::string textFromUtf8(const std::string& utf8);

// The FLTK chooser's filter ("name\tpattern\n...") for a type list.
std::string fltkFilterFor(const std::vector<FileType>& types);

} // namespace platform
