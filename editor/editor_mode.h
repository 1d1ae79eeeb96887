#pragma once

// The interface of the level editor's three editing modes (sprites, textures,
// animated textures), and the forms they and the editor show through Propdesk.

#include <cstdint>
#include <string>

#include "ipc/ipc_packet.h"
#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"

struct BITMAP;

// Base of the editing modes. The editor always resets a mode before it enters
// it, and enters all three again after every load, new area, save and entry
// into its main state; a mode never keeps pointers into the world across a
// world reset without being reset and entered again.
//
// There is no virtual destructor: each mode is destroyed through its own
// singleton's destroy, never through this base.
class EditorMode {
public:
    // True while the mode places a new object, false while it views and
    // selects existing ones; each mode's reset sets it to false.
    ReadOnly<bool, EditorMode> addMode{false};
    void setAddMode(bool on) { change(addMode.ref(), on); }
    // Advanced whenever what drawStill draws from the mode's own state, or
    // the layer the editor's frame is drawn up to, may have changed. Each
    // mode holds what drawStill reads behind methods that advance it.
    uint64_t stillRevision() const { return shown_.value(); }

    // (Re)reads what the mode works on from the current world. The editor
    // ignores the result.
    virtual bool enter() { return true; }
    // One tick of the mode's keys and mouse.
    virtual void update() {}
    // The mode's cursor, selection and status lines on the target bitmap:
    // drawStill's part, then drawMoving's over it.
    virtual void draw(BITMAP* target)
    {
        drawStill(target);
        drawMoving(target);
    }
    // What of the drawing follows neither the mouse nor the frames, only the
    // designer's edits (the outlines, the selection): the editor keeps it
    // with the scenery and its overlays.
    virtual void drawStill(BITMAP* target) { (void)target; }
    // The rest: the mouse's cursor, and what is drawn over it.
    virtual void drawMoving(BITMAP* target) { (void)target; }
    // Forgets the selection and whatever the mode was building.
    virtual void reset() {}

protected:
    void stillChanged() { shown_.advance(); }
    // Sets a field of the mode's that drawStill reads, telling stillChanged
    // when it changes (the field as its owner writes it, ReadOnly::ref).
    template <class T>
    void change(T& field, const T& value)
    {
        if (field == value)
            return;
        field = value;
        stillChanged();
    }

    EditorMode() = default;
    ~EditorMode() = default;
    EditorMode(const EditorMode&) = default;
    EditorMode& operator=(const EditorMode&) = default;

private:
    Revision shown_;
};

// The forms of Propdesk as the editor uses them. Each call blocks until the
// form has been answered and returns true only for OK; a form that is never
// shown counts as cancelled. The game goes through the packet client
// (PropdeskClient); tests put a stand-in of their own in place.
class EditorForms {
public:
    virtual ~EditorForms() = default;
    // "-is": on OK only the record's text is replaced by the answer.
    virtual bool inputString(ipc::InputStringRecord& record) = 0;
    // "-mb": style 1 shows OK and Cancel.
    virtual bool showMessageBox(const std::string& text, const std::string& caption, std::int32_t style) = 0;
    // "-op": on OK the whole record is replaced by the answer.
    virtual bool editAreaOptions(ipc::AreaOptionsRecord& record) = 0;
    virtual bool editSprite(ipc::SpriteRecord& record) = 0;
    virtual bool editTexture(ipc::TextureRecord& record) = 0;
    virtual bool editFlagsAndTriggers(ipc::FlagsRecord& record) = 0;
    virtual bool editDialogue(ipc::DialogueRecord& record) = 0;
    // Why the last form could not be had or its answer was not taken (a
    // sentence for the designer), empty when it ran to OK or Cancel.
    virtual std::string lastFault() const { return std::string(); }
};

// The forms in use: the packet client's (every call false while there is no
// packet client), unless a stand-in has been put in place. Never null. A form
// that could not be had puts its lastFault on the editor's message line.
EditorForms* editorForms();
// Puts a stand-in in place (null: back to the packet client). The caller keeps
// ownership and must set it back before deleting it.
void setEditorForms(EditorForms* forms);
