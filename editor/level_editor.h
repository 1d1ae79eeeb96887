#pragma once

// The level editor: the welcome screen and the three editing modes, the
// editor's own keys, its three area prompts (new, load, save) and its
// overlays. The game drives it from its editor states and registers the three
// area operations it calls back into.

#include <cstdint>
#include <string>
#include <vector>

#include "editor/editor_mode.h"
#include "runtime/core/read_only.h"
#include "runtime/core/revision.h"
#include "runtime/scene/kept_layer.h"

// What the editor shows and which keys it takes.
enum class EditorModeId : int32_t {
    INACTIVE = -1,       // not entered
    WELCOME = 0,         // the welcome screen
    CLOSE_REQUESTED = 1, // exit confirmed; the editor state ends the program
    SPRITES = 11,
    TEXTURES = 13,
    ANI_TEXTURES = 14,
};

// An area operation given a bare file name (the game adds "data/") and the
// registered context; true on success.
using AreaFileCallback = bool (*)(const std::string& fileName, void* context);
// The new-area operation: the area's file name, the next area's file name,
// the datafile, palette and font names, and the registered context.
using NewAreaCallback = bool (*)(const std::string& fileName, const std::string& nextFile, const std::string& datafile,
                                 const std::string& palette, const std::string& font, void* context);

class LevelEditor {
public:
    static LevelEditor* instance();
    // Allocates and constructs the editor, which creates the packet client and
    // the three mode singletons.
    static LevelEditor* create();
    // Destroys the packet client and the modes, then the editor; tolerates an
    // editor that was never created.
    static void destroy();

    LevelEditor(const LevelEditor&) = delete;
    LevelEditor& operator=(const LevelEditor&) = delete;

    bool active;
    // What the editor shows (changed through setMode, enter and exit).
    ReadOnly<EditorModeId, LevelEditor> mode;
    // The message line: the last error of an area operation, or why a form
    // could not be had. Drawn under the welcome screen's menu, and in the
    // editing modes at the foot of the grid (MESSAGE_LINE_Y).
    std::string message;
    // Propdesk could not ask whether to leave: the editor asks on its own
    // message line (Y or ENTER leaves, N or ESC stays).
    bool askingToLeave = false;
    // The area file name the load and save prompts offer.
    std::string fileName;
    AreaFileCallback loadCallback;
    void* loadContext;
    AreaFileCallback saveCallback;
    void* saveContext;
    NewAreaCallback newAreaCallback;
    void* newAreaContext;
    // The three overlays, each shown or not (changed through the setters).
    ReadOnly<bool, LevelEditor> showGrid;
    ReadOnly<bool, LevelEditor> showSpriteBoxes;
    ReadOnly<bool, LevelEditor> showCollision;
    void setShowGrid(bool on);
    void setShowSpriteBoxes(bool on);
    void setShowCollision(bool on);
    // The area file last opened when it did not read to its end (an
    // unreadable word stopped the reader), else empty. The open-area
    // operation sets it; a save over that file asks first.
    std::string incompleteFile;

    // Shows the welcome screen, installs the mouse and keeps the timer running
    // in the background. Returns `active`; nothing when already active.
    bool enter();
    // Back to INACTIVE: mouse removed, the display-switch mode back to pause.
    void exit();
    // One tick of the editor's keys; nothing when not active.
    void update();
    // The editor's overlays on the Scene's back buffer.
    void draw();
    // The editor's whole frame on the Scene's back buffer: the scenery up to
    // drawLayerLimit, then what draw adds. In the editing modes the scenery
    // with the overlays and the mode's still part is kept and copied for as
    // long as the revisions of everything it reads stay the same: the
    // Scene's drawn and look revisions, the editor's view, the mode's still
    // revision, the sprites' and the grid's.
    void drawFrame();
    // True while an editing mode places something new, which then follows
    // the mouse: the only time the mouse moves anything of the area without a
    // button held.
    bool placing() const;
    // How many times the kept overlays have been drawn anew (for tests).
    uint64_t overlayBuilds() const { return overlayLayer_.builds(); }
    // How many times the kept scenery with its overlays has been drawn anew
    // (for tests).
    uint64_t stillFrameBuilds() const { return stillLayer_.builds(); }
    // How many frames of the editing modes have been drawn whole, not through
    // the kept frame, because what it reads had just changed (for tests).
    uint64_t unsettledFrames() const { return unsettledFrames_; }
    // The highest draw layer the editor's frame shows (-1: all).
    int32_t drawLayerLimit() const;
    // Switches the mode and clears the message.
    void setMode(EditorModeId m);
    // Resets then enters the sprite, texture and animated-texture modes.
    bool resetModes();

    void setLoadCallback(AreaFileCallback callback, void* context);
    void setSaveCallback(AreaFileCallback callback, void* context);
    void setNewAreaCallback(NewAreaCallback callback, void* context);

    // The welcome screen's keys: N new area, otherwise L load.
    bool updateWelcome();
    // The three area prompts: true when the area operation ran and succeeded.
    bool newArea();
    bool loadArea();
    bool saveArea();

    // Where the editing modes show the message line, and the editor's own
    // question above it.
    static constexpr int MESSAGE_LINE_Y = 456;
    static constexpr const char* LEAVE_QUESTION = "Propdesk cannot ask. Leave the editor? [Y] Yes  [N] No";

private:
    LevelEditor();
    ~LevelEditor();

    // The editing keys of every mode but the welcome screen.
    void updateEditingKeys();
    // Switches to an editing mode and starts it afresh.
    void startMode(EditorModeId m);
    // Resets the three modes (without entering them).
    void resetModesOnly();
    // The load and save prompts' common start: asks for a file name, offering
    // `fileName`, and clears the message. On OK the modes are reset, the answer
    // becomes `fileName` and true is returned; Cancel changes nothing else.
    // A name the form should have refused is refused here as well: `refused`
    // is set, the reason shown, and false returned.
    bool askFileName(const char* title, const char* filter, bool& refused);
    // After a new area or a load: tells the designer when its datafile could
    // not be loaded or the file did not read to its end.
    void reportLoadedArea(const char* caption);
    void drawOverlays();
    // The overlays below the mode's own drawing, through overlayLayer_.
    void drawKeptOverlays(BITMAP* target);
    // The mode's own drawing and the message line.
    void drawModeAndMessage(BITMAP* back);
    // The grid, the sprite boxes, the cell kinds and their legend as the
    // show flags ask, on target.
    void paintOverlays(BITMAP* target) const;
    // The revisions of the owners of what paintOverlays reads, into key.
    void overlayRevisions(std::vector<int32_t>& key) const;
    // Those and the revisions of what else the kept frame reads, into key.
    void stillRevisions(std::vector<int32_t>& key) const;
    void drawWelcome();
    void drawMessageLine(BITMAP* back) const;
    // The editor's own leave question: true while it is asked (this tick's
    // keys are its answer).
    bool updateLeaveQuestion();

    // Advanced by every change of the overlays' switches.
    Revision view_;
    void setView(ReadOnly<bool, LevelEditor>& overlay, bool on);
    // The overlays below the mode's own drawing, kept while the revisions of
    // what they read stay the same.
    KeptLayer overlayLayer_;
    std::vector<int32_t> overlayKey_;
    // The scenery with the overlays and the mode's still part over it, kept
    // likewise.
    KeptLayer stillLayer_;
    std::vector<int32_t> stillKey_;
    // The revisions the last frame found.
    std::vector<int32_t> lastStillKey_;
    uint64_t unsettledFrames_ = 0;

    static LevelEditor* instance_;
};
