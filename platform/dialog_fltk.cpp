/*
 * Runs CDialog objects as FLTK windows and supplies FLTK message boxes and a file chooser as the
 * dialog services. Binding builds one widget per template control and ties each widget, through a
 * WidgetSlot, to its model index. On each event, pull copies widget state into the model, the
 * dialog's handler runs, and push writes the model back, touching only what differs from the
 * slot's record of the last push. Text crosses between the model's 8-bit form and FLTK's UTF-8
 * through textToUtf8 and textFromUtf8, and edits refuse input above U+00FF. runModal starts the
 * dialog and runs FLTK's loop until the dialog ends or its window closes.
 */
#include "platform/dialog_fltk.h"

#include "platform/dialog.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Choice.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Menu_Button.H>
#include <FL/Fl_Native_File_Chooser.H>
#include <FL/Fl_RGB_Image.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Text_Buffer.H>
#include <FL/Fl_Text_Editor.H>
#include <FL/fl_ask.H>
#include <FL/fl_utf8.h>

#include <cstdio>
#include <dlfcn.h>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

namespace platform {

namespace {

// Dialog units to pixels, for the common 6 by 13 pixel dialog font.
int unitsX(int u) { return u * 3 / 2; }
// Example: a control 14 units high is 14 * 13 / 8 = 22 pixels, and unitsX turns 40 units into 60.
int unitsY(int u) { return u * 13 / 8; }

// A menu item text with FLTK's path and divider characters taken literally
// ('&' keeps its meaning: it marks the item's shortcut letter).
std::string menuText(const std::string& s)
{
    // Example: "a/b" becomes "a\/b", so FLTK's add shows one item named a/b instead of a submenu.
    std::string out;
    for (char ch : s) {
        if (ch == '/' || ch == '\\' || ch == '_')
            out += '\\';
        out += ch;
    }
    return out;
}

// A multi-line edit's text keeps its line breaks as CR LF; the widget wants LF.
std::string withoutCr(const std::string& s)
{
    // Only a CR directly before an LF is dropped, and a lone CR stays. Example: "a\r\nb\r" becomes
    // "a\nb\r".
    std::string out;
    for (size_t i = 0; i < s.size(); ++i)
        if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))
            out += s[i];
    return out;
}

std::string withCrLf(const std::string& s)
{
    // Every LF gains a CR before it, which is how pull gives the model CR LF breaks again.
    std::string out;
    for (char ch : s) {
        if (ch == '\n')
            out += '\r';
        out += ch;
    }
    return out;
}

// The program's icon, drawn here: a pale sheet with a folded corner, a blue
// title bar and three lines of text, on a transparent ground.
const Fl_RGB_Image* programIcon()
{
    static const int N = 32;
    static unsigned char pixels[N * N * 4];
    static Fl_RGB_Image* image = nullptr;
    // The pixels and the image are built on the first call and kept, so later calls return the
    // same image.
    if (image)
        return image;
    auto put = [](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        unsigned char* p = pixels + (y * N + x) * 4;
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    };
    for (int y = 3; y < 29; ++y)
        for (int x = 5; x < 27; ++x) {
            // fromCorner falls by one for each step right and rises by one for each step down.
            // Below 6 the pixel lies in the cut-off corner and keeps the static array's zero
            // alpha, so it is transparent.
            int fromCorner = (26 - x) + (y - 3); // the folded top-right corner
            if (fromCorner < 6)
                continue;
            bool edge = x == 5 || x == 26 || y == 3 || y == 28 || fromCorner == 6;
            if (edge)
                put(x, y, 40, 40, 60);
            else if (y >= 5 && y <= 9 && x <= 21)
                put(x, y, 30, 70, 170);
            else if ((y == 13 || y == 17 || y == 21 || y == 25) && x >= 8 && x <= (y == 25 ? 17 : 23))
                put(x, y, 110, 110, 120);
            else
                put(x, y, 255, 250, 225);
        }
    // Fills the triangle the corner cut left, from (21,3) to (26,8): dark on its diagonal and
    // bottom row, shaded inside.
    for (int i = 0; i < 6; ++i) // the fold itself
        for (int j = 0; j <= i; ++j)
            put(21 + j, 3 + i, j == i || i == 5 ? 40 : 210, j == i || i == 5 ? 40 : 205, j == i || i == 5 ? 60 : 180);
    // The image is built over the static pixel array, which lives for the whole process.
    image = new Fl_RGB_Image(pixels, N, N, 4);
    return image;
}

// FLTK works in UTF-8; the dialogs and the packets hold 8-bit text. The
// positions of an edit's selection follow the text: an 8-bit character is one
// or two UTF-8 bytes.
int utf8Offset(const std::string& text, int index)
{
    // Bytes below 0x80 stay one UTF-8 byte and those from 0x80 to 0xFF become two. So in "né",
    // index 2 is byte offset 3.
    int offset = 0;
    for (int i = 0; i < index && i < static_cast<int>(text.size()); ++i)
        offset += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
    return offset;
}

int textIndex(const char* utf8, int offset)
{
    // fl_utf_nb_char counts the characters in the first offset bytes, which reverses utf8Offset. A
    // zero or negative offset gives index 0.
    return offset > 0 ? fl_utf_nb_char(reinterpret_cast<const unsigned char*>(utf8), offset) : 0;
}

// The characters of UTF-8 text that the dialogs' 8-bit text cannot hold, as
// <U+hex>, the first few of them; empty when it holds them all.
std::string beyondEightBit(const char* text, int length)
{
    const int shownAtMost = 4;
    const char* end = text + length;
    std::string shown;
    int count = 0;
    for (const char* p = text; p < end;) {
        int n = 1;
        const unsigned code = fl_utf8decode(p, end, &n);
        // Advancing by at least one byte guarantees progress even when the decoder reports no
        // length.
        p += n > 0 ? n : 1;
        // Code points up to 0xFF fit the 8-bit text and are not reported.
        if (code <= 0xFF)
            continue;
        // Example: six refused characters show the first four and then "..." once.
        if (++count <= shownAtMost) {
            char name[16];
            std::snprintf(name, sizeof name, "<U+%04X>", code);
            shown += name;
        } else if (count == shownAtMost + 1) {
            shown += "...";
        }
    }
    return shown;
}

// An edit that takes no character which its 8-bit text cannot hold: typed or
// pasted, such text is refused with a message that shows those characters,
// instead of coming back from the edit as '?', which would make a name
// another name.
template <class Edit>
class EightBitEdit : public Edit {
public:
    EightBitEdit(int x, int y, int w, int h) : Edit(x, y, w, h) {}
    int handle(int event) override
    {
        // Only key and paste events that carry text are checked; every other event goes straight
        // to the widget.
        if ((event == FL_KEYBOARD || event == FL_PASTE) && Fl::event_length() > 0) {
            const std::string refused = beyondEightBit(Fl::event_text(), Fl::event_length());
            if (!refused.empty()) {
                showMessageBox("This form cannot hold " + refused +
                                   ": its text has only ISO 8859-1 characters. It was not put in.",
                               "Propdesk", MessageBoxStyle::Ok);
                // Returning 1 marks the event as handled, so the base edit never inserts the text.
                return 1;
            }
        }
        return Edit::handle(event);
    }
};

class Binding;

// One slot per control. It is owned through unique_ptr because its address is the widget's
// callback data, and it must not move when slots_ grows.
struct WidgetSlot {
    Binding* binding = nullptr;
    int control = 0; // index into the model's controls
    Fl_Widget* widget = nullptr;
    Fl_Text_Buffer* buffer = nullptr;
    // What was last put into the widget, so that unchanged state is left alone.
    std::string text, label;
    std::vector<std::string> items;
    // -1 means no selection is recorded, which makes the next push place the cursor.
    int selStart = -1, selEnd = -1;
    // True until the first push, which then writes every text, label and list whatever the record
    // says.
    bool first = true;
};

class Binding {
public:
    explicit Binding(CDialog& dialog) : dialog_(dialog) {}
    ~Binding()
    {
        delete window_; // deletes the widgets; the buffers are ours
        for (auto& s : slots_)
            delete s->buffer;
    }

    void build();
    int run();

private:
    static void onWidget(Fl_Widget*, void* data);
    static void onWindow(Fl_Widget*, void* data);
    static void onMenu(Fl_Widget*, void* data);

    void pull();
    void push();
    void handle(WidgetSlot& slot);

    CDialog& dialog_;
    Fl_Double_Window* window_ = nullptr;
    Fl_Menu_Button* sysMenu_ = nullptr;
    std::vector<std::unique_ptr<WidgetSlot>> slots_;
    std::vector<SystemMenuItem> menuShown_;
    std::string title_;
    // The model focus last applied. IDSTATIC means none, so any other model focus is taken on the
    // next push.
    int focus_ = IDSTATIC;
};

void Binding::build()
{
    const DialogTemplate& tpl = dialog_.dialogTemplate();
    int w = unitsX(tpl.width), h = unitsY(tpl.height);
    window_ = new Fl_Double_Window(w, h);
    if (tpl.centred)
        window_->position((Fl::w() - w) / 2, (Fl::h() - h) / 2);
    // The close box calls onWindow instead of FLTK's default of hiding the window.
    window_->callback(onWindow, this);

    DialogModel& model = dialog_.model();
    // The loop stops at the shorter of the template and the model, so every slot's index exists in
    // both.
    for (size_t i = 0; i < tpl.controls.size() && i < model.controls().size(); ++i) {
        const DialogControlTemplate& t = tpl.controls[i];
        int x = unitsX(t.x), y = unitsY(t.y), cw = unitsX(t.width), ch = unitsY(t.height);
        auto slot = std::make_unique<WidgetSlot>();
        slot->binding = this;
        slot->control = static_cast<int>(i);
        Fl_Widget* wgt = nullptr;
        switch (t.kind) {
        case DialogControlKind::Label: {
            auto* b = new Fl_Box(x, y, cw, ch);
            b->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
            wgt = b;
            break;
        }
        case DialogControlKind::Group: {
            auto* b = new Fl_Box(FL_ENGRAVED_FRAME, x, y + 6, cw, ch - 6, nullptr);
            b->align(FL_ALIGN_TOP_LEFT | FL_ALIGN_INSIDE);
            wgt = b;
            break;
        }
        case DialogControlKind::Edit: {
            auto* in = new EightBitEdit<Fl_Input>(x, y, cw, ch);
            // FL_WHEN_NEVER stops edits from calling back as the user types. Their text reaches
            // the model through pull when another control acts.
            in->when(FL_WHEN_NEVER);
            wgt = in;
            break;
        }
        case DialogControlKind::MultiLineEdit: {
            auto* ed = new EightBitEdit<Fl_Text_Editor>(x, y, cw, ch);
            slot->buffer = new Fl_Text_Buffer();
            ed->buffer(slot->buffer);
            ed->when(FL_WHEN_NEVER);
            wgt = ed;
            break;
        }
        case DialogControlKind::Button: wgt = new Fl_Button(x, y, cw, ch); break;
        case DialogControlKind::DefaultButton: wgt = new Fl_Return_Button(x, y, cw, ch); break;
        case DialogControlKind::CheckBox: wgt = new Fl_Check_Button(x, y, cw, ch); break;
        case DialogControlKind::DropList: {
            auto* c = new Fl_Choice(x, y, cw, ch);
            // Choices and lists call back on each change of selection, which handle reports as
            // SelectionChanged.
            c->when(FL_WHEN_CHANGED);
            wgt = c;
            break;
        }
        case DialogControlKind::Icon: {
            auto* b = new Fl_Box(x, y, cw, ch);
            b->image(const_cast<Fl_RGB_Image*>(programIcon()));
            b->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE);
            wgt = b;
            break;
        }
        case DialogControlKind::ListBox: {
            auto* b = new Fl_Hold_Browser(x, y, cw, ch);
            // format_char(0) turns off the browser's '@' formatting codes, so item text shows
            // literally.
            b->format_char(0);
            b->when(FL_WHEN_CHANGED);
            wgt = b;
            break;
        }
        }
        wgt->labelsize(12);
        // Input-like controls show their label to their left. Labels, frames, the icon, buttons
        // and check boxes keep FLTK's own placement.
        if (t.kind != DialogControlKind::Label && t.kind != DialogControlKind::Group &&
            t.kind != DialogControlKind::Icon && t.kind != DialogControlKind::CheckBox &&
            t.kind != DialogControlKind::Button && t.kind != DialogControlKind::DefaultButton)
            wgt->align(FL_ALIGN_LEFT);
        wgt->callback(onWidget, slot.get());
        slot->widget = wgt;
        slots_.push_back(std::move(slot));
    }
    // The system menu: a pop-up on the right mouse button, over the whole window.
    sysMenu_ = new Fl_Menu_Button(0, 0, w, h);
    // POPUP3 makes the menu open only on the right mouse button.
    sysMenu_->type(Fl_Menu_Button::POPUP3);
    // end closes the window's group so that later widgets are not added to it. set_modal keeps
    // input from other windows while this one is shown.
    window_->end();
    window_->set_modal();
}

void Binding::pull()
{
    DialogModel& model = dialog_.model();
    for (auto& s : slots_) {
        // s->control indexes the model's controls, and build bounded it by the model's size.
        DialogControl& c = model.controls()[s->control];
        switch (c.kind) {
        case DialogControlKind::Edit: {
            auto* in = static_cast<Fl_Input*>(s->widget);
            c.text = textFromUtf8(in->value());
            // mark and position are byte offsets into the UTF-8 value. They are turned into
            // character indexes and ordered so that selStart is never past selEnd.
            int a = textIndex(in->value(), in->mark()), b = textIndex(in->value(), in->position());
            c.selStart = a < b ? a : b;
            c.selEnd = a < b ? b : a;
            // The slot records what was read, so the following push sees no difference and leaves
            // the widget alone.
            s->text = c.text;
            s->selStart = c.selStart;
            s->selEnd = c.selEnd;
            break;
        }
        case DialogControlKind::MultiLineEdit: {
            // Fl_Text_Buffer::text returns a malloc'd copy, which is freed once it has been
            // converted.
            char* t = s->buffer->text();
            c.text = withCrLf(textFromUtf8(t ? t : ""));
            free(t);
            s->text = c.text;
            break;
        }
        case DialogControlKind::CheckBox: c.checked = static_cast<Fl_Check_Button*>(s->widget)->value() != 0; break;
        case DialogControlKind::DropList: c.selection = static_cast<Fl_Choice*>(s->widget)->value(); break;
        // Browser lines count from 1, and 0 means none. Subtracting 1 gives the model's 0-based
        // index, with -1 for none.
        case DialogControlKind::ListBox: c.selection = static_cast<Fl_Hold_Browser*>(s->widget)->value() - 1; break;
        default: break;
        }
    }
}

void Binding::push()
{
    DialogModel& model = dialog_.model();
    // The window label is set when the model's title changed, and on the first push, when the
    // window has no label yet.
    if (title_ != model.title() || !window_->label()) {
        title_ = model.title();
        window_->copy_label(textToUtf8(title_).c_str());
    }
    Fl_Widget* focusWidget = nullptr;
    for (auto& s : slots_) {
        const DialogControl& c = model.controls()[s->control];
        Fl_Widget* w = s->widget;
        bool first = s->first;
        s->first = false;
        switch (c.kind) {
        case DialogControlKind::Edit: {
            auto* in = static_cast<Fl_Input*>(w);
            // Replacing the text clears the recorded selection, so the check below places the
            // cursor again.
            if (first || s->text != c.text) {
                in->value(textToUtf8(c.text).c_str());
                s->text = c.text;
                s->selStart = s->selEnd = -1;
            }
            if (s->selStart != c.selStart || s->selEnd != c.selEnd) {
                // position takes the cursor and then the mark, so the cursor goes to selEnd and
                // the mark to selStart, both as byte offsets.
                in->position(utf8Offset(c.text, c.selEnd), utf8Offset(c.text, c.selStart));
                s->selStart = c.selStart;
                s->selEnd = c.selEnd;
            }
            if (first || s->label != c.label) {
                w->copy_label(textToUtf8(c.label).c_str());
                s->label = c.label;
            }
            break;
        }
        case DialogControlKind::MultiLineEdit:
            if (first || s->text != c.text) {
                s->buffer->text(textToUtf8(withoutCr(c.text)).c_str());
                s->text = c.text;
            }
            if (first || s->label != c.label) {
                w->copy_label(textToUtf8(c.label).c_str());
                s->label = c.label;
            }
            break;
        case DialogControlKind::DropList: {
            auto* ch = static_cast<Fl_Choice*>(w);
            if (first || s->items != c.items) {
                ch->clear();
                for (const std::string& item : c.items)
                    ch->add(menuText(textToUtf8(item)).c_str());
                s->items = c.items;
            }
            // An Fl_Choice's size counts its closing terminator item, so three items give size 4
            // and only 0 to 2 are accepted. Any other value selects nothing.
            ch->value(c.selection >= 0 && c.selection < ch->size() - 1 ? c.selection : -1);
            if (first || s->label != c.label) {
                w->copy_label(textToUtf8(c.label).c_str());
                s->label = c.label;
            }
            break;
        }
        case DialogControlKind::ListBox: {
            auto* b = static_cast<Fl_Hold_Browser*>(w);
            if (first || s->items != c.items) {
                b->clear();
                for (const std::string& item : c.items)
                    b->add(textToUtf8(item).c_str());
                s->items = c.items;
            }
            b->value(c.selection + 1);
            break;
        }
        // The check box falls through so that its caption, taken from c.text like a button's, is
        // updated too.
        case DialogControlKind::CheckBox: static_cast<Fl_Check_Button*>(w)->value(c.checked ? 1 : 0); [[fallthrough]];
        default:
            if (first || s->label != c.text) {
                w->copy_label(textToUtf8(c.text).c_str());
                s->label = c.text;
            }
            break;
        }
        if (c.visible && !w->visible())
            w->show();
        else if (!c.visible && w->visible())
            w->hide();
        if (c.enabled && !w->active())
            w->activate();
        else if (!c.enabled && w->active())
            w->deactivate();
        // Only a real control id can hold the focus. The matching widget is remembered for the
        // focus step after the loop.
        if (c.id != IDSTATIC && c.id == model.focus())
            focusWidget = w;
    }
    // The menu is compared by count: it is rebuilt, and menuShown_ replaced, only when the number
    // of items differs.
    if (model.systemMenu().size() != menuShown_.size()) {
        sysMenu_->clear();
        for (const SystemMenuItem& item : model.systemMenu())
            sysMenu_->add(menuText(textToUtf8(item.text)).c_str(), 0, onMenu, this);
        menuShown_ = model.systemMenu();
    }
    if (model.focus() != focus_) {
        focus_ = model.focus();
        // The widget takes the focus only once the window is shown, while focus_ is updated either
        // way. run therefore resets focus_ after show.
        if (focusWidget && window_->shown())
            focusWidget->take_focus();
    }
    window_->redraw();
}

void Binding::handle(WidgetSlot& slot)
{
    pull();
    const DialogControl& c = dialog_.model().controls()[slot.control];
    DialogEvent event = (c.kind == DialogControlKind::DropList || c.kind == DialogControlKind::ListBox)
                            ? DialogEvent::SelectionChanged
                            : DialogEvent::Clicked;
    // Edits and passive controls raise no event; their state has only been pulled into the model.
    if (c.kind == DialogControlKind::Edit || c.kind == DialogControlKind::MultiLineEdit ||
        c.kind == DialogControlKind::Label || c.kind == DialogControlKind::Group || c.kind == DialogControlKind::Icon)
        return;
    focus_ = IDSTATIC; // a handler that sets the focus again is obeyed
    dialog_.model().setFocus(IDSTATIC);
    dialog_.dispatch(c.id, event);
    // Writes back whatever the handler changed in the model, such as texts, enabling or focus.
    push();
}

void Binding::onWidget(Fl_Widget*, void* data)
{
    // build set the slot pointer as the callback data, and the slot lives as long as the Binding.
    auto* slot = static_cast<WidgetSlot*>(data);
    slot->binding->handle(*slot);
}

void Binding::onWindow(Fl_Widget*, void* data)
{
    auto* b = static_cast<Binding*>(data);
    // Pulling first means OnCancel, or an override of it, sees the current control values.
    b->pull();
    b->dialog_.requestClose();
    b->push();
}

void Binding::onMenu(Fl_Widget*, void* data)
{
    auto* b = static_cast<Binding*>(data);
    // mvalue is the item just picked. Its index selects the command in menuShown_, and an item
    // beyond that list is ignored.
    const Fl_Menu_Item* item = b->sysMenu_->mvalue();
    if (!item)
        return;
    int index = b->sysMenu_->find_index(item);
    if (index < 0 || index >= static_cast<int>(b->menuShown_.size()))
        return;
    b->pull();
    b->dialog_.dispatchSysCommand(b->menuShown_[index].command);
    b->push();
}

int Binding::run()
{
    build();
    push();
    if (dialog_.model().icon() == DIALOG_ICON_PROGRAM)
        window_->icon(programIcon());
    window_->show();
    focus_ = IDSTATIC;
    push(); // the focus can be given only to a shown window
    // Loops until a handler ends the dialog or the window is no longer shown.
    while (!dialog_.ended() && window_->shown())
        Fl::wait();
    window_->hide();
    // flush makes the hide take effect before control returns to the caller.
    Fl::flush();
    // A window that closed without EndDialog gives -1.
    return dialog_.ended() ? dialog_.endResult() : -1;
}

} // namespace

int FltkDialogRunner::runModal(CDialog& dialog)
{
    dialog.startDialog();
    // OnInitDialog may already have ended the dialog, and then no window is built.
    if (dialog.ended())
        return dialog.endResult();
    Binding binding(dialog);
    return binding.run();
}

int FltkMessageBoxer::show(const std::string& text, const std::string& caption, MessageBoxStyle style)
{
    fl_message_title(textToUtf8(caption).c_str());
    if (style == MessageBoxStyle::OkCancel)
        return fl_choice("%s", "Cancel", "OK", nullptr, textToUtf8(text).c_str()) == 1 ? IDOK : IDCANCEL;
    // fl_close is the global label of fl_message's button. It is set to OK for this call and
    // restored afterwards.
    const char* close = fl_close;
    fl_close = "OK";
    fl_message("%s", textToUtf8(text).c_str());
    fl_close = close;
    return IDOK;
}

std::string textToUtf8(const std::string& text)
{
    // Each 8-bit character needs at most two UTF-8 bytes, plus room for a terminator. The string
    // is then cut to the length actually written.
    std::string out(text.size() * 2 + 1, '\0');
    unsigned n =
        fl_utf8froma(&out[0], static_cast<unsigned>(out.size()), text.data(), static_cast<unsigned>(text.size()));
    out.resize(n);
    return out;
}

std::string textFromUtf8(const std::string& utf8)
{
    // UTF-8 never grows when turned into 8-bit text, so the input's size plus one is enough.
    std::string out(utf8.size() + 1, '\0');
    unsigned n =
        fl_utf8toa(utf8.data(), static_cast<unsigned>(utf8.size()), &out[0], static_cast<unsigned>(out.size()));
    out.resize(n);
    return out;
}

std::string fltkFilterFor(const std::vector<FileType>& types)
{
    std::string out;
    for (const FileType& type : types)
        out += (out.empty() ? "" : "\n") + type.name + "\t" + type.pattern;
    return out;
}

namespace {

// FLTK 1.3's native chooser is GTK 2's, which it loads when it first shows;
// where GTK 2 cannot be loaded it uses its own chooser. Its search loads GTK
// 3 too, whose chooser it cannot use (and says so on standard error): where
// there is no GTK 2, FLTK is told to use its own chooser at once.
void chooseChooser()
{
    static bool chosen = false;
    if (chosen)
        return;
    // The flag is set before the check, so the dlopen attempt happens at most once per process.
    chosen = true;
    const bool gtk2 =
        dlopen("libgtk-x11-2.0.so", RTLD_LAZY | RTLD_GLOBAL) || dlopen("libgtk-x11-2.0.so.0", RTLD_LAZY | RTLD_GLOBAL);
    if (!gtk2)
        Fl::option(Fl::OPTION_FNFC_USES_GTK, false);
}

} // namespace

bool FltkFileOpenDialog::chooseFile(const FileOpenRequest& request, std::string& path)
{
    chooseChooser();
    Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
    chooser.title("Open");
    // The folder is taken from the working directory. Folder and answer are
    // the file system's names, byte for byte: they go through no conversion.
    char cwd[4096];
    // Without a working directory, the chooser keeps its own starting folder.
    if (getcwd(cwd, sizeof cwd)) {
        std::string folder = cwd;
        if (!request.folder.empty())
            folder += "/" + request.folder;
        chooser.directory(folder.c_str());
    }
    std::string f = fltkFilterFor(request.types);
    if (!f.empty())
        chooser.filter(textToUtf8(f).c_str());
    // A non-zero result from show, or no filename, means nothing was picked.
    if (chooser.show() != 0 || !chooser.filename())
        return false;
    path = chooser.filename();
    return !path.empty();
}

void useFltkDialogServices()
{
    // Function statics give the services process lifetime, because only their addresses are handed
    // to setDialogServices.
    static FltkDialogRunner runner;
    static FltkMessageBoxer messages;
    static FltkFileOpenDialog files;
    DialogServices s;
    s.runner = &runner;
    s.messages = &messages;
    s.files = &files;
    setDialogServices(s);
}

} // namespace platform
