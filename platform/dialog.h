#pragma once

// Base of Propdesk's dialog classes: a template, a control model, a binding
// table for data exchange, and the handlers a runner calls. It never touches a
// widget toolkit; it reaches the outside through dialog_services.h.
#include "platform/dialog_model.h"
#include "platform/dialog_services.h"

#include <string>
#include <vector>

namespace platform {

enum class DialogEvent { Clicked, SelectionChanged };

enum class DialogBindingKind {
    ListSelection, // int: selected position of a list, -1 none
    EditInt,       // int: an edit's text as a signed integer
    EditText,      // std::string: an edit's text
    Check,         // int: a check box, 1 ticked, 0 not
};

struct DialogBinding {
    int id;
    DialogBindingKind kind;
    int* number;
    std::string* text;
};

inline DialogBinding bindList(int id, int& member) { return {id, DialogBindingKind::ListSelection, &member, nullptr}; }
inline DialogBinding bindInt(int id, int& member) { return {id, DialogBindingKind::EditInt, &member, nullptr}; }
inline DialogBinding bindText(int id, std::string& member)
{
    return {id, DialogBindingKind::EditText, nullptr, &member};
}
inline DialogBinding bindCheck(int id, int& member) { return {id, DialogBindingKind::Check, &member, nullptr}; }

// Parses a signed 32-bit integer the way the data exchange accepts it: blanks
// around an optional sign and at least one digit, nothing else, in range.
bool parseDialogInt(const std::string& text, int& value);

// The message a failed integer check shows.
extern const char* const DIALOG_INT_MESSAGE;

class CDialog {
public:
    explicit CDialog(const DialogTemplate& tpl);
    virtual ~CDialog();

    CDialog(const CDialog&) = delete;
    CDialog& operator=(const CDialog&) = delete;

    // Runs the dialog through the installed runner; -1 when there is none.
    int DoModal();

    // ---- called by runners
    // Builds the model from the template and runs OnInitDialog; when that
    // returns true the first focusable control takes the focus.
    void startDialog();
    // A control's event, after the runner has put the control's new state into
    // the model. IDOK and IDCANCEL clicks go to OnOK and OnCancel.
    void dispatch(int id, DialogEvent event);
    // A command of the window's system menu.
    void dispatchSysCommand(unsigned command) { OnSysCommand(command); }
    // The window's close box or ESC: Cancel.
    void requestClose() { OnCancel(); }
    bool ended() const { return ended_; }
    int endResult() const { return result_; }

    DialogModel& model() { return model_; }
    const DialogModel& model() const { return model_; }
    const DialogTemplate& dialogTemplate() const { return tpl_; }

    // Data exchange over the binding table: save = true reads the controls
    // into the members (stopping at the first edit that fails its integer
    // check: message, focus and selection on that edit, false); save = false
    // writes the members into the controls.
    bool UpdateData(bool save = true);

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void OnCommand(int id, DialogEvent event);
    virtual void OnSysCommand(unsigned command);
    // Fills the binding table.
    virtual void DoDataExchange(std::vector<DialogBinding>& table);

    void EndDialog(int result);
    void SetWindowText(const std::string& title) { model_.setTitle(title); }
    void SetIcon(int resource) { model_.setIcon(resource); }
    void AppendSystemMenuItem(unsigned command, const std::string& text);

private:
    const DialogTemplate& tpl_;
    DialogModel model_;
    bool ended_ = false;
    int result_ = -1;
};

} // namespace platform
