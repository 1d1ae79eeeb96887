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
    virtual int show(const std::string& text, const std::string& caption, MessageBoxStyle style) = 0;
};

// One entry of the file-open dialog's type list. The dialog shows `name`
// followed at once by the pattern in brackets: "Area Files " and "*.lvl" read
// "Area Files (*.lvl)". `pattern` is the chooser's: "*" for every file, a
// set of patterns as "{*.bmp,*.pcx}".
struct FileType {
    std::string name;
    std::string pattern;
    std::string shown() const { return name + "(" + pattern + ")"; }
};

struct FileOpenRequest {
    std::string folder;          // where it opens, relative to the working directory
    std::vector<FileType> types; // empty: every file
};

class FileOpenDialog {
public:
    virtual ~FileOpenDialog() = default;
    // Returns true and the chosen path when the user chose a file. The path
    // is the file system's name of the file, byte for byte.
    virtual bool chooseFile(const FileOpenRequest& request, std::string& path) = 0;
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
int showMessageBox(const std::string& text, const std::string& caption, MessageBoxStyle style = MessageBoxStyle::Ok);
// `filter` is a list of "description|pattern|" pairs ended by a second "|";
// the dialog opens in `folder`.
bool chooseFileToOpen(const std::string& folder, const std::string& filter, std::string& path);

// Splits a "description|pattern|...||" filter into its pairs; an unpaired
// trailing description is dropped, an empty filter gives no pairs.
std::vector<std::pair<std::string, std::string>> parseFileFilter(const std::string& filter);

// The type list of a "description|pattern|...||" filter, each description
// shown once: the dialog adds the pattern itself, so a description that ends
// with its pattern in brackets, as "Area Files (*.lvl)" does, loses them.
// "*.*" is every file, also one without a dot; "*.bmp;*.pcx" is a set.
std::vector<FileType> fileTypesOf(const std::string& filter);

// The name `path` has from `folder` (both relative to the working directory,
// or absolute): "305.lvl" for a file in it, "sub/305.lvl" below it,
// "../305.lvl" beside it; the whole path, made absolute, when no such name
// leads there or it is the folder itself.
std::string nameInFolder(const std::string& path, const std::string& folder);

// Whether the dialogs' 8-bit (ISO 8859-1) text, holding the file name `name`
// byte for byte, shows the name the file system gives it. The file system
// names files in UTF-8, one to four bytes a character; the dialogs' text has
// one byte a character. A name with a UTF-8 character beyond ASCII would show
// as other characters, and those characters held as 8-bit text are other
// bytes, another file's name: such a name cannot be carried. A byte that
// begins no UTF-8 character is shown as its 8-bit character, the name that the
// forms give such a file when it is typed.
bool textShowsFileName(const std::string& name);

// A file name (or other UTF-8 text) as the dialogs' 8-bit text can show it in
// a message: each UTF-8 character of ISO 8859-1 as that character, every
// other as <U+hex>, any other byte as it is.
std::string fileNameForMessage(const std::string& name);

} // namespace platform
