/*
 * Implements the toolkit-free dialog base. The model is built from the template, runners feed
 * control events through dispatch, and UpdateData moves values between the model's controls and
 * the members a subclass binds in DoDataExchange. startDialog rebuilds the model and clears the
 * ended flag and result before OnInitDialog runs; by default OnInitDialog fills the controls from
 * the members. OnOK ends the dialog only when every integer edit parsed, and EndDialog only
 * records the result for the runner to notice.
 */
#include "platform/dialog.h"

#include <climits>

namespace platform {

const char* const DIALOG_INT_MESSAGE = "Please enter an integer.";

// Example: " -12 " gives -12. "+", "1 2" and "2147483648" fail. "-2147483648" passes because the
// digit loop allows up to INT_MAX + 1 before the sign is applied.
bool parseDialogInt(const std::string& text, int& value)
{
    size_t i = 0, n = text.size();
    // The C locale's blanks and digits, whatever locale GTK's file chooser
    // has set for the process since.
    auto blank = [&](size_t k) { return text[k] == ' ' || (text[k] >= '\t' && text[k] <= '\r'); };
    while (i < n && blank(i))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long v = 0;
    size_t digits = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
        v = v * 10 + (text[i] - '0');
        // Stopping as soon as v passes INT_MAX + 1 keeps the long long from overflowing on long
        // digit strings, and still lets INT_MIN's magnitude through.
        if (v > static_cast<long long>(INT_MAX) + 1)
            return false;
        ++i;
        ++digits;
    }
    if (digits == 0)
        return false;
    while (i < n && blank(i))
        ++i;
    if (i != n)
        return false;
    if (negative)
        v = -v;
    if (v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

CDialog::CDialog(const DialogTemplate& tpl) : tpl_(tpl) { model_.build(tpl_); }

CDialog::~CDialog() = default;

int CDialog::DoModal()
{
    DialogRunner* runner = dialogServices().runner;
    if (!runner)
        return -1;
    return runner->runModal(*this);
}

void CDialog::startDialog()
{
    model_.build(tpl_);
    ended_ = false;
    result_ = -1;
    // The focus is moved only when OnInitDialog returned true and left no control focused.
    if (OnInitDialog() && model_.focus() == IDSTATIC)
        model_.setFocus(model_.firstFocusable());
}

void CDialog::dispatch(int id, DialogEvent event)
{
    // Once the dialog has ended, any later event from the runner is dropped, so no handler runs
    // after EndDialog.
    if (ended_)
        return;
    if (id == IDOK && event == DialogEvent::Clicked)
        OnOK();
    else if (id == IDCANCEL && event == DialogEvent::Clicked)
        OnCancel();
    else
        OnCommand(id, event);
}

bool CDialog::UpdateData(bool save)
{
    std::vector<DialogBinding> table;
    DoDataExchange(table);
    for (const DialogBinding& b : table) {
        DialogControl* c = model_.find(b.id);
        // A binding whose id has no control in the model is skipped without error.
        if (!c)
            continue;
        switch (b.kind) {
        case DialogBindingKind::ListSelection:
            if (save)
                *b.number = c->selection;
            else
                model_.setSelection(b.id, *b.number);
            break;
        case DialogBindingKind::Check:
            if (save)
                *b.number = c->checked ? 1 : 0;
            else
                c->checked = *b.number != 0;
            break;
        case DialogBindingKind::EditText:
            if (save)
                *b.text = c->text;
            else
                model_.setText(b.id, *b.text);
            break;
        case DialogBindingKind::EditInt:
            if (save) {
                int v = 0;
                if (!parseDialogInt(c->text, v)) {
                    showMessageBox(DIALOG_INT_MESSAGE, "Propdesk", MessageBoxStyle::Ok);
                    // The exchange stops at this edit. Members bound before it have already been
                    // updated, and members bound after it keep their old values.
                    model_.setFocus(b.id);
                    model_.selectText(b.id, 0, -1);
                    return false;
                }
                *b.number = v;
            } else {
                model_.setText(b.id, std::to_string(*b.number));
            }
            break;
        }
    }
    return true;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::OnCommand(int, DialogEvent) {}

void CDialog::OnSysCommand(unsigned) {}

void CDialog::DoDataExchange(std::vector<DialogBinding>&) {}

void CDialog::EndDialog(int result)
{
    ended_ = true;
    result_ = result;
}

void CDialog::AppendSystemMenuItem(unsigned command, const std::string& text)
{
    model_.systemMenu().push_back({command, text});
}

} // namespace platform
