#include "platform/dialog_headless.h"

namespace platform {

DialogControl* HeadlessSession::usable(int id)
{
    // Once the dialog has ended no control accepts input.
    if (dialog_.ended())
        return nullptr;
    DialogControl* c = dialog_.model().find(id);
    if (!c || !c->visible || !c->enabled)
        return nullptr;
    return c;
}

bool HeadlessSession::type(int id, const std::string& text)
{
    DialogControl* c = usable(id);
    if (!c || (c->kind != DialogControlKind::Edit && c->kind != DialogControlKind::MultiLineEdit))
        return false;
    // setText also puts the caret at the end; no event is dispatched, so handlers see typed text
    // only by reading the model.
    dialog_.model().setText(id, text);
    dialog_.model().setFocus(id);
    return true;
}

bool HeadlessSession::click(int id)
{
    DialogControl* c = usable(id);
    if (!c)
        return false;
    switch (c->kind) {
    // Toggled before the dispatch so the click handler reads the new state.
    case DialogControlKind::CheckBox: c->checked = !c->checked; break;
    case DialogControlKind::Button:
    case DialogControlKind::DefaultButton: break;
    default: return false;
    }
    dialog_.dispatch(id, DialogEvent::Clicked);
    return true;
}

bool HeadlessSession::select(int id, int index)
{
    DialogControl* c = usable(id);
    if (!c || (c->kind != DialogControlKind::DropList && c->kind != DialogControlKind::ListBox))
        return false;
    // Out-of-range rows are refused here, not turned into "no selection" as
    // DialogModel::setSelection does.
    if (index < 0 || index >= static_cast<int>(c->items.size()))
        return false;
    c->selection = index;
    dialog_.dispatch(id, DialogEvent::SelectionChanged);
    return true;
}

int HeadlessRunner::runModal(CDialog& dialog)
{
    dialog.startDialog();
    // Logged after startDialog, so the title is the one the dialog set while starting.
    opened_.push_back({dialog.dialogTemplate().id, dialog.model().title()});
    if (!scripts_.empty()) {
        Script script = std::move(scripts_.front());
        scripts_.pop_front();
        HeadlessSession session(dialog);
        // An empty script is still used up, leaving the dialog only opened.
        if (script)
            script(session);
    }
    return dialog.ended() ? dialog.endResult() : -1;
}

int RecordingMessageBoxer::show(const std::string& text, const std::string& caption, MessageBoxStyle style)
{
    shown.push_back({text, caption, style});
    int a = answer;
    if (!answers.empty()) {
        a = answers.front();
        answers.pop_front();
    }
    return a;
}

bool PresetFileOpenDialog::chooseFile(const FileOpenRequest& request, std::string& chosen)
{
    // Recorded even when the user cancels; on cancel `chosen` keeps its value.
    asked.push_back(request);
    if (!choose)
        return false;
    chosen = path;
    return true;
}

std::vector<std::string> PresetFileOpenDialog::shownTypes() const
{
    std::vector<std::string> shown;
    if (!asked.empty())
        for (const FileType& type : asked.back().types)
            shown.push_back(type.shown());
    return shown;
}

HeadlessDialogScope::HeadlessDialogScope() : previous_(dialogServices())
{
    DialogServices s;
    s.runner = &runner;
    s.messages = &messages;
    s.files = &files;
    setDialogServices(s);
}

HeadlessDialogScope::~HeadlessDialogScope() { setDialogServices(previous_); }

} // namespace platform
