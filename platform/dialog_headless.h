#pragma once

// Runs dialogs without a display: a scripted runner, a recording message box
// and a file-open dialog that answers with a preset path.
#include "platform/dialog.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Drives one open dialog by control id, as a user would. Every action on a
// hidden, disabled or unknown control is refused and returns false.
class HeadlessSession {
public:
    explicit HeadlessSession(CDialog& dialog) : dialog_(dialog) {}

    CDialog& dialog() { return dialog_; }
    DialogModel& model() { return dialog_.model(); }
    bool ended() const { return dialog_.ended(); }

    bool type(int id, const std::string& text); // edits: replace the text
    bool click(int id);                         // buttons; check boxes toggle first
    bool select(int id, int index);             // lists: choose a row, then notify
    bool pressOk() { return click(IDOK); }
    bool pressCancel() { return click(IDCANCEL); }
    void close()
    {
        if (!dialog_.ended())
            dialog_.requestClose();
    }
    void sysCommand(unsigned command)
    {
        if (!dialog_.ended())
            dialog_.dispatchSysCommand(command);
    }

private:
    DialogControl* usable(int id);
    CDialog& dialog_;
};

class HeadlessRunner : public DialogRunner {
public:
    using Script = std::function<void(HeadlessSession&)>;

    // Each runModal takes the next script; with none left the dialog is only
    // opened, and a dialog its script did not end returns -1.
    void push(Script script) { scripts_.push_back(std::move(script)); }
    int runModal(CDialog& dialog) override;

    // Templates and titles of the dialogs opened, in order.
    struct Opened {
        int templateId;
        std::string title;
    };
    const std::vector<Opened>& opened() const { return opened_; }
    size_t pendingScripts() const { return scripts_.size(); }

private:
    std::deque<Script> scripts_;
    std::vector<Opened> opened_;
};

class RecordingMessageBoxer : public MessageBoxer {
public:
    struct Shown {
        std::string text, caption;
        MessageBoxStyle style;
    };
    int show(const std::string& text, const std::string& caption, MessageBoxStyle style) override;

    std::vector<Shown> shown;
    std::deque<int> answers; // taken in order; when empty, `answer`
    int answer = IDOK;
};

class PresetFileOpenDialog : public FileOpenDialog {
public:
    bool chooseFile(const FileOpenRequest& request, std::string& path) override;

    bool choose = true;                 // false: the user cancels
    std::string path;                   // what is "chosen"
    std::vector<FileOpenRequest> asked; // each time it was opened, in order
    // The type list of the last time, as the dialog shows it.
    std::vector<std::string> shownTypes() const;
};

// Installs the three for the scope of a test, restoring the previous ones.
class HeadlessDialogScope {
public:
    HeadlessDialogScope();
    ~HeadlessDialogScope();
    HeadlessRunner runner;
    RecordingMessageBoxer messages;
    PresetFileOpenDialog files;

private:
    DialogServices previous_;
};

} // namespace platform
