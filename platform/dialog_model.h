#pragma once

// The control model of Propdesk's dialogs: what a dialog's controls hold,
// independent of any widget toolkit. A dialog class reads and writes only this
// model; a runner (the FLTK binding or the headless runner) mirrors it.
#include <string>
#include <vector>

namespace platform {

// Command ids of the two standard buttons, and the results of a modal run.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
// Id of a label that nobody addresses.
constexpr int IDSTATIC = -1;

enum class DialogControlKind {
    Label,         // static text
    Group,         // a framed group with a caption
    Edit,          // one-line edit
    MultiLineEdit, // multi-line edit, ENTER starts a new line
    Button,
    DefaultButton, // the button that ENTER presses
    CheckBox,
    DropList, // drop-down list without typing
    ListBox,  // list box, not sorted, notifies selection changes
    Icon,     // the program's icon (DIALOG_ICON_PROGRAM)
};

// Resource number of the program's icon: the window icon of the forms that set
// it, and the picture of an Icon control.
constexpr int DIALOG_ICON_PROGRAM = 128;

// One control of a dialog template; position and size in dialog units.
// `label` is an optional caption drawn left of an edit or a list; `items` are
// the rows a list starts with.
struct DialogControlTemplate {
    int id;
    DialogControlKind kind;
    const char* text;
    int x, y, width, height;
    const char* label = nullptr;
    std::vector<const char*> items = {};
};

struct DialogTemplate {
    int id;
    const char* caption;
    int width, height; // dialog units
    bool centred;
    std::vector<DialogControlTemplate> controls;
};

struct DialogControl {
    int id = IDSTATIC;
    DialogControlKind kind = DialogControlKind::Label;
    std::string text;               // window text: edit content or caption
    std::string label;              // caption beside an edit or a list
    std::vector<std::string> items; // rows of a list
    int selection = -1;             // selected row of a list, -1 none
    bool checked = false;           // check box state
    bool visible = true;
    bool enabled = true;
    int selStart = 0; // selected range of an edit's text
    int selEnd = 0;
};

struct SystemMenuItem {
    unsigned command;
    std::string text;
};

class DialogModel {
public:
    // Resets the model to the template's controls and caption.
    void build(const DialogTemplate& tpl);

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }

    // The control with this id, or null. Unknown ids are ignored by every setter
    // and read as empty / -1 / false by every getter.
    DialogControl* find(int id);
    const DialogControl* find(int id) const;

    std::string text(int id) const;
    void setText(int id, const std::string& text);
    const std::vector<std::string>& items(int id) const;
    void setItems(int id, const std::vector<std::string>& items);
    void addItem(int id, const std::string& item);
    void clearItems(int id);
    int selection(int id) const;
    // A position outside the items clears the selection.
    void setSelection(int id, int index);
    bool checked(int id) const;
    void setChecked(int id, bool on);
    bool visible(int id) const;
    void setVisible(int id, bool on);
    bool enabled(int id) const;
    void setEnabled(int id, bool on);
    std::string label(int id) const;
    void setLabel(int id, const std::string& label);
    // Selects characters [start, end) of an edit, clamped to its text.
    void selectText(int id, int start, int end);

    // The focused control's id, IDSTATIC for none (the runner's default).
    int focus() const { return focus_; }
    void setFocus(int id) { focus_ = id; }
    // The first visible, enabled control that can take the focus.
    int firstFocusable() const;

    std::vector<DialogControl>& controls() { return controls_; }
    const std::vector<DialogControl>& controls() const { return controls_; }

    std::vector<SystemMenuItem>& systemMenu() { return systemMenu_; }
    const std::vector<SystemMenuItem>& systemMenu() const { return systemMenu_; }

    // The window's icon (a resource number, 0 for none).
    int icon() const { return icon_; }
    void setIcon(int resource) { icon_ = resource; }

private:
    std::string title_;
    std::vector<DialogControl> controls_;
    std::vector<SystemMenuItem> systemMenu_;
    int focus_ = IDSTATIC;
    int icon_ = 0;
};

} // namespace platform
