#pragma once

// The three ways a dialog reaches the outside: running itself modally, showing
// a message box and asking for a file to open. Propdesk installs the FLTK ones;
// tests install the headless runner and recording fakes.
#include <string>
#include <utility>
#include <vector>

namespace platform {

class CDialog;

enum class MessageBoxStyle { Ok, OkCancel };

class DialogRunner {
public:
    virtual ~DialogRunner() = default;
    // Shows the dialog until it ends; returns its end result (IDOK, IDCANCEL
    // or what the dialog passed), or -1 when it could not be shown or ended.
    virtual int runModal(CDialog& dialog) = 0;
};

class MessageBoxer {
public:
    virtual ~MessageBoxer() = default;
    // Returns IDOK or IDCANCEL (closing the box counts as Cancel, or as OK when
    // OK is the only button); 0 when no box could be shown.
    virtual int show(const std::string& text, const std::string& caption,
                     MessageBoxStyle style) = 0;
};

class FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    // `filter` is a list of "description|pattern|" pairs ended by a second "|".
    // Returns true and the chosen path when the user chose a file.
    virtual bool chooseFile(const std::string& filter, std::string& path) = 0;
};

struct DialogServices {
    DialogRunner* runner = nullptr;
    MessageBoxer* messages = nullptr;
    FileOpenDialog* files = nullptr;
};

void setDialogServices(const DialogServices& services);
const DialogServices& dialogServices();

// Shortcuts through the installed services. Without a message boxer the box
// counts as failed (0); without a file dialog nothing is chosen.
int showMessageBox(const std::string& text, const std::string& caption,
                   MessageBoxStyle style = MessageBoxStyle::Ok);
bool chooseFileToOpen(const std::string& filter, std::string& path);

// Splits a "description|pattern|...||" filter into its pairs; an unpaired
// trailing description is dropped, an empty filter gives no pairs.
std::vector<std::pair<std::string, std::string>> parseFileFilter(const std::string& filter);

// The last component of a path ('/' or '\\' separated).
std::string fileNameOnly(const std::string& path);

} // namespace platform
