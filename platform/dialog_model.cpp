/*
 * Holds a dialog's controls as plain values built from a template; every accessor finds its
 * control by id, so an unknown id or IDSTATIC makes setters do nothing and getters return empty
 * text, -1 or false. Nothing here touches widgets or dispatches events.
 */
#include "platform/dialog_model.h"

#include <algorithm>

namespace platform {

namespace {
// Returned for unknown ids so that items() can hand back a reference that stays valid.
const std::vector<std::string> kNoItems;
}

void DialogModel::build(const DialogTemplate& tpl)
{
    // Null template strings become empty; system menu, icon and focus are reset too, so a rebuilt
    // dialog keeps nothing from its last run.
    title_ = tpl.caption ? tpl.caption : "";
    controls_.clear();
    systemMenu_.clear();
    focus_ = IDSTATIC;
    icon_ = 0;
    for (const DialogControlTemplate& t : tpl.controls) {
        DialogControl c;
        c.id = t.id;
        c.kind = t.kind;
        c.text = t.text ? t.text : "";
        c.label = t.label ? t.label : "";
        for (const char* item : t.items)
            c.items.push_back(item ? item : "");
        controls_.push_back(std::move(c));
    }
}

DialogControl* DialogModel::find(int id)
{
    // Controls declared with IDSTATIC can never be found, so they cannot be addressed.
    if (id == IDSTATIC)
        return nullptr;
    // With duplicate ids the first control in template order wins.
    for (DialogControl& c : controls_)
        if (c.id == id)
            return &c;
    return nullptr;
}

const DialogControl* DialogModel::find(int id) const { return const_cast<DialogModel*>(this)->find(id); }

std::string DialogModel::text(int id) const
{
    const DialogControl* c = find(id);
    return c ? c->text : std::string();
}

void DialogModel::setText(int id, const std::string& text)
{
    if (DialogControl* c = find(id)) {
        c->text = text;
        // Caret after the last character, nothing selected.
        c->selStart = c->selEnd = static_cast<int>(text.size());
    }
}

const std::vector<std::string>& DialogModel::items(int id) const
{
    const DialogControl* c = find(id);
    return c ? c->items : kNoItems;
}

void DialogModel::setItems(int id, const std::vector<std::string>& items)
{
    if (DialogControl* c = find(id)) {
        c->items = items;
        // An old row index may not exist in the new list, so the selection is cleared; addItem
        // keeps it because the old rows stay.
        c->selection = -1;
    }
}

void DialogModel::addItem(int id, const std::string& item)
{
    if (DialogControl* c = find(id))
        c->items.push_back(item);
}

void DialogModel::clearItems(int id)
{
    if (DialogControl* c = find(id)) {
        c->items.clear();
        c->selection = -1;
    }
}

int DialogModel::selection(int id) const
{
    const DialogControl* c = find(id);
    return c ? c->selection : -1;
}

void DialogModel::setSelection(int id, int index)
{
    if (DialogControl* c = find(id))
        c->selection = (index >= 0 && index < static_cast<int>(c->items.size())) ? index : -1;
}

bool DialogModel::checked(int id) const
{
    const DialogControl* c = find(id);
    return c && c->checked;
}

void DialogModel::setChecked(int id, bool on)
{
    if (DialogControl* c = find(id))
        c->checked = on;
}

bool DialogModel::visible(int id) const
{
    const DialogControl* c = find(id);
    return c && c->visible;
}

void DialogModel::setVisible(int id, bool on)
{
    if (DialogControl* c = find(id))
        c->visible = on;
}

bool DialogModel::enabled(int id) const
{
    const DialogControl* c = find(id);
    return c && c->enabled;
}

void DialogModel::setEnabled(int id, bool on)
{
    if (DialogControl* c = find(id))
        c->enabled = on;
}

std::string DialogModel::label(int id) const
{
    const DialogControl* c = find(id);
    return c ? c->label : std::string();
}

void DialogModel::setLabel(int id, const std::string& label)
{
    if (DialogControl* c = find(id))
        c->label = label;
}

void DialogModel::selectText(int id, int start, int end)
{
    if (DialogControl* c = find(id)) {
        int n = static_cast<int>(c->text.size());
        // With text "hello": (2,-1) selects [2,5); (7,3) gives the empty range at 3; (-4,2) gives
        // [0,2).
        if (end < 0 || end > n)
            end = n;
        start = std::max(0, std::min(start, end));
        c->selStart = start;
        c->selEnd = end;
    }
}

int DialogModel::firstFocusable() const
{
    for (const DialogControl& c : controls_) {
        if (!c.visible || !c.enabled)
            continue;
        // Labels, groups and icons never take focus; the first remaining control in template order
        // wins, IDSTATIC if none.
        if (c.kind == DialogControlKind::Label || c.kind == DialogControlKind::Group ||
            c.kind == DialogControlKind::Icon)
            continue;
        return c.id;
    }
    return IDSTATIC;
}

} // namespace platform
