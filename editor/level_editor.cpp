#include "editor/level_editor.h"

#include <allegro.h>

#include <initializer_list>
#include <map>
#include <new>

#include "editor/area_records.h"
#include "ipc/form_names.h"
#include "editor/propdesk_client.h"
#include "platform/allegro_system.h"
#include "runtime/core/types.h"
#include "runtime/core/input.h"
#include "runtime/game/mouse.h"
#include "runtime/scene/scene.h"
#include "runtime/world/area_grid.h"
#include "runtime/world/hero.h"
#include "runtime/world/sprite.h"
#include "runtime/world/sprite_manager.h"

// The editing modes join the editor once they are part of the build (header
// and implementation both in place).
#if __has_include("editor/sprite_mode.h") && __has_include("editor/sprite_mode.cpp")
#include "editor/sprite_mode.h"
#define EDITOR_HAS_SPRITE_MODE 1
#endif
#if __has_include("editor/texture_mode.h") && __has_include("editor/texture_mode.cpp")
#include "editor/texture_mode.h"
#define EDITOR_HAS_TEXTURE_MODE 1
#endif
#if __has_include("editor/ani_texture_mode.h") && __has_include("editor/ani_texture_mode.cpp")
#include "editor/ani_texture_mode.h"
#define EDITOR_HAS_ANI_TEXTURE_MODE 1
#endif

// ---------------------------------------------------------------- the forms

namespace {

// The forms through the packet client; every form counts as cancelled while
// there is none.
class PacketClientForms : public EditorForms {
public:
    bool inputString(ipc::InputStringRecord& record) override
    {
        return run([&](PropdeskClient& c) { return c.inputString(record); });
    }
    bool showMessageBox(const std::string& text, const std::string& caption, std::int32_t style) override
    {
        return run([&](PropdeskClient& c) { return c.showMessageBox(text, caption, style); });
    }
    bool editAreaOptions(ipc::AreaOptionsRecord& record) override
    {
        return run([&](PropdeskClient& c) { return c.editAreaOptions(record); });
    }
    bool editSprite(ipc::SpriteRecord& record) override
    {
        return run([&](PropdeskClient& c) { return c.editSprite(record); });
    }
    bool editTexture(ipc::TextureRecord& record) override
    {
        return run([&](PropdeskClient& c) { return c.editTexture(record); });
    }
    bool editFlagsAndTriggers(ipc::FlagsRecord& record) override
    {
        return run([&](PropdeskClient& c) { return c.editFlagsAndTriggers(record); });
    }
    bool editDialogue(ipc::DialogueRecord& record) override
    {
        return run([&](PropdeskClient& c) { return c.editDialogue(record); });
    }
    std::string lastFault() const override { return fault_; }

private:
    template <typename Command>
    bool run(Command command)
    {
        PropdeskClient* c = PropdeskClient::instance();
        const bool ok = c && command(*c);
        fault_ = c ? c->faultMessage() : std::string();
        return ok;
    }
    std::string fault_;
};

// Every form call goes through here: a form that could not be had, or whose
// answer was refused, is told on the editor's message line.
class TellingForms : public EditorForms {
public:
    bool inputString(ipc::InputStringRecord& record) override { return told(inner()->inputString(record)); }
    bool showMessageBox(const std::string& text, const std::string& caption, std::int32_t style) override
    {
        return told(inner()->showMessageBox(text, caption, style));
    }
    bool editAreaOptions(ipc::AreaOptionsRecord& record) override { return told(inner()->editAreaOptions(record)); }
    bool editSprite(ipc::SpriteRecord& record) override { return told(inner()->editSprite(record)); }
    bool editTexture(ipc::TextureRecord& record) override { return told(inner()->editTexture(record)); }
    bool editFlagsAndTriggers(ipc::FlagsRecord& record) override { return told(inner()->editFlagsAndTriggers(record)); }
    bool editDialogue(ipc::DialogueRecord& record) override { return told(inner()->editDialogue(record)); }
    std::string lastFault() const override { return inner()->lastFault(); }

private:
    EditorForms* inner() const;
    bool told(bool ok) const
    {
        const std::string fault = ok ? std::string() : inner()->lastFault();
        if (!fault.empty())
            if (LevelEditor* editor = LevelEditor::instance())
                editor->message = fault;
        return ok;
    }
};

PacketClientForms packetClientForms;
TellingForms tellingForms;
EditorForms* formsInUse = nullptr;

EditorForms* TellingForms::inner() const { return formsInUse ? formsInUse : &packetClientForms; }

// The modes in the editor's fixed order (sprites, textures, animated
// textures); a mode not in the build, or not created, is null.
EditorMode* spriteMode()
{
#ifdef EDITOR_HAS_SPRITE_MODE
    return SpriteMode::instance();
#else
    return nullptr;
#endif
}

EditorMode* textureMode()
{
#ifdef EDITOR_HAS_TEXTURE_MODE
    return TextureMode::instance();
#else
    return nullptr;
#endif
}

EditorMode* aniTextureMode()
{
#ifdef EDITOR_HAS_ANI_TEXTURE_MODE
    return AniTextureMode::instance();
#else
    return nullptr;
#endif
}

bool isEditing(EditorModeId m)
{
    return m == EditorModeId::SPRITES || m == EditorModeId::TEXTURES || m == EditorModeId::ANI_TEXTURES;
}

EditorMode* modeFor(EditorModeId id)
{
    switch (id) {
    case EditorModeId::SPRITES: return spriteMode();
    case EditorModeId::TEXTURES: return textureMode();
    case EditorModeId::ANI_TEXTURES: return aniTextureMode();
    default: return nullptr;
    }
}

bool pressed(int k)
{
    Input* input = Input::instance();
    return input && input->wasPressed(k);
}

void resetThenEnter(EditorMode* m)
{
    if (m) {
        m->reset();
        m->enter();
    }
}

// A message box with only OK. When no box can be shown, the text goes on the
// editor's message line instead.
void tell(const std::string& text, const std::string& caption)
{
    if (!editorForms()->showMessageBox(text, caption, 0) && !editorForms()->lastFault().empty())
        if (LevelEditor* editor = LevelEditor::instance())
            editor->message = text;
}

// before + name + after, within what a message box holds: a long name is
// shortened in its middle, so that the sentence (a question above all) is
// never cut off.
std::string aboutName(const std::string& before, const std::string& name, const std::string& after)
{
    constexpr size_t room = sizeof(ipc::MessageBoxRecord::text) - 1;
    const size_t fixed = before.size() + after.size();
    if (fixed + name.size() <= room || fixed + 5 > room)
        return before + name + after;
    const size_t keep = room - fixed - 3;
    return before + name.substr(0, keep - keep / 2) + "..." + name.substr(name.size() - keep / 2) + after;
}

// A name from a form with the label it was typed under.
struct NamedField {
    const char* label;
    std::string name;
};

// False, with the reason shown, when one of the names cannot be used.
bool namesUsable(std::initializer_list<NamedField> fields, const char* caption)
{
    for (const NamedField& f : fields) {
        const std::string message = ipc::nameMessage(f.label, f.name, ipc::MAX_FILE_NAME);
        if (!message.empty()) {
            tell(message, caption);
            return false;
        }
    }
    return true;
}

// The datafile a new area is offered: the current area's, when one is being
// edited and its datafile is loaded, else the one the areas of the game use.
std::string offeredDatafile(EditorModeId mode)
{
    Scene* scene = Scene::instance();
    if (mode != EditorModeId::WELCOME && scene && scene->datafile() && !scene->datafileName().empty())
        return scene->datafileName();
    return "game.dat";
}

// The colour a cell kind is shown in (a colour-table index), -1 for none.
int cellColourIndex(int type)
{
    switch (static_cast<CellType>(type)) {
    case CellType::NO_GO: return 3;
    case CellType::HERO: return 4;
    case CellType::BLOCK: return 10;
    case CellType::DOOR: return 5;
    default: return -1;
    }
}

constexpr const char EXIT_QUESTION[] = "Are you sure you want to exit?";

// Centred text in the built-in font on a transparent background.
void centredText(BITMAP* target, const std::string& text, int x, int y, int colour)
{
    textout_centre_ex(target, font, text.c_str(), x, y, colour, -1);
}

} // namespace

bool LevelEditor::placing() const
{
    const EditorMode* m = modeFor(mode);
    return m && m->addMode;
}

EditorForms* editorForms() { return &tellingForms; }

void setEditorForms(EditorForms* forms) { formsInUse = forms; }

// ---------------------------------------------------------------- the editor

LevelEditor* LevelEditor::instance_ = nullptr;

LevelEditor* LevelEditor::instance() { return instance_; }

LevelEditor* LevelEditor::create()
{
    if (!instance_)
        instance_ = new (std::nothrow) LevelEditor();
    return instance_;
}

void LevelEditor::destroy()
{
    delete instance_;
    instance_ = nullptr;
}

LevelEditor::LevelEditor()
    : active(false), mode(EditorModeId::INACTIVE), message(""), fileName("101.lvl"), loadCallback(nullptr),
      loadContext(nullptr), saveCallback(nullptr), saveContext(nullptr), newAreaCallback(nullptr),
      newAreaContext(nullptr), showGrid(false), showSpriteBoxes(true), showCollision(true)
{
    // The exchange's shared objects have fixed names that a running game owns.
    // Without a system driver (tests, tools) there is no game to serve and no
    // Propdesk to start, so no packet client takes those names over: every
    // form then counts as cancelled unless a stand-in answers it.
    if (!platform::isHeadless())
        PropdeskClient::create();
#ifdef EDITOR_HAS_SPRITE_MODE
    SpriteMode::create();
#endif
#ifdef EDITOR_HAS_TEXTURE_MODE
    TextureMode::create();
#endif
#ifdef EDITOR_HAS_ANI_TEXTURE_MODE
    AniTextureMode::create();
#endif
}

LevelEditor::~LevelEditor()
{
    PropdeskClient::destroy();
#ifdef EDITOR_HAS_SPRITE_MODE
    SpriteMode::destroy();
#endif
#ifdef EDITOR_HAS_TEXTURE_MODE
    TextureMode::destroy();
#endif
#ifdef EDITOR_HAS_ANI_TEXTURE_MODE
    AniTextureMode::destroy();
#endif
}

bool LevelEditor::enter()
{
    if (active)
        return active;
    setMode(EditorModeId::WELCOME);
    fileName = "101.lvl";
    askingToLeave = false;
    incompleteFile.clear();
    setShowGrid(false);
    setShowSpriteBoxes(true);
    setShowCollision(true);
    if (Mouse* mouse = Mouse::instance())
        mouse->install();
    // X11 keeps the timer running anyway and may refuse; that is harmless.
    set_display_switch_mode(SWITCH_BACKGROUND);
    active = true;
    return active;
}

void LevelEditor::exit()
{
    if (active) {
        setMode(EditorModeId::INACTIVE);
        fileName = "101.lvl";
        askingToLeave = false;
        if (Mouse* mouse = Mouse::instance())
            mouse->remove();
        // X11 refuses the pause mode; the refusal is ignored.
        set_display_switch_mode(SWITCH_PAUSE);
    }
    active = false;
}

void LevelEditor::update()
{
    if (!active)
        return;
    if (PropdeskClient* client = PropdeskClient::instance())
        client->reapEnded();
    // While the editor asks in its own window, only the answer counts.
    if (updateLeaveQuestion())
        return;

    switch (mode) {
    case EditorModeId::WELCOME: updateWelcome(); break;
    case EditorModeId::SPRITES:
    case EditorModeId::TEXTURES:
    case EditorModeId::ANI_TEXTURES:
        if (EditorMode* m = modeFor(mode))
            m->update();
        break;
    default: break;
    }

    // The mode as it stands now: the tick on which N or L succeeded already
    // takes the editing keys.
    if (mode != EditorModeId::WELCOME)
        updateEditingKeys();

    if (pressed(KEY_G))
        setShowGrid(!showGrid);
    if (pressed(KEY_A))
        setShowCollision(!showCollision);
    if (pressed(KEY_S))
        setShowSpriteBoxes(!showSpriteBoxes);
}

void LevelEditor::setView(ReadOnly<bool, LevelEditor>& overlay, bool on)
{
    if (on == overlay)
        return;
    overlay = on;
    view_.advance();
}

void LevelEditor::setShowGrid(bool on) { setView(showGrid, on); }

void LevelEditor::setShowSpriteBoxes(bool on) { setView(showSpriteBoxes, on); }

void LevelEditor::setShowCollision(bool on) { setView(showCollision, on); }

void LevelEditor::updateEditingKeys()
{
    if (pressed(KEY_F1))
        newArea();
    if (pressed(KEY_F2))
        loadArea();
    if (pressed(KEY_F3))
        saveArea();
    if (pressed(KEY_1)) {
        startMode(EditorModeId::SPRITES);
        setShowGrid(false);
        setShowSpriteBoxes(true);
        setShowCollision(true);
    }
    if (pressed(KEY_2)) {
        startMode(EditorModeId::TEXTURES);
        setShowGrid(false);
        setShowSpriteBoxes(false);
        setShowCollision(false);
    }
    if (pressed(KEY_3)) {
        startMode(EditorModeId::ANI_TEXTURES);
        setShowGrid(false);
        setShowSpriteBoxes(false);
        setShowCollision(false);
    }
    if (pressed(KEY_4))
        editFlagsExchange(fileName);
    if (pressed(KEY_5))
        editDialogueExchange();
    if (pressed(KEY_ESC)) {
        if (editorForms()->showMessageBox(EXIT_QUESTION, "Close Editor", 1))
            setMode(EditorModeId::CLOSE_REQUESTED);
        else if (!editorForms()->lastFault().empty())
            askingToLeave = true; // Propdesk cannot ask: the editor asks itself
    }
}

bool LevelEditor::updateLeaveQuestion()
{
    if (!askingToLeave)
        return false;
    if (pressed(KEY_Y) || pressed(KEY_ENTER)) {
        askingToLeave = false;
        setMode(EditorModeId::CLOSE_REQUESTED);
    } else if (pressed(KEY_N) || pressed(KEY_ESC)) {
        askingToLeave = false;
    }
    return true;
}

void LevelEditor::startMode(EditorModeId m)
{
    setMode(m);
    resetThenEnter(modeFor(m));
}

void LevelEditor::setMode(EditorModeId m)
{
    message.clear();
    // No revision of the editor's own: the kept frame holds the mode's still
    // revision, which is the mode's alone, so another mode is another key.
    mode = m;
}

bool LevelEditor::resetModes()
{
    resetThenEnter(spriteMode());
    resetThenEnter(textureMode());
    resetThenEnter(aniTextureMode());
    return true;
}

void LevelEditor::resetModesOnly()
{
    for (EditorMode* m : {spriteMode(), textureMode(), aniTextureMode()})
        if (m)
            m->reset();
}

int32_t LevelEditor::drawLayerLimit() const
{
#ifdef EDITOR_HAS_TEXTURE_MODE
    if (mode == EditorModeId::TEXTURES)
        if (TextureMode* m = TextureMode::instance())
            return m->drawLayerLimit();
#endif
#ifdef EDITOR_HAS_ANI_TEXTURE_MODE
    if (mode == EditorModeId::ANI_TEXTURES)
        if (AniTextureMode* m = AniTextureMode::instance())
            return m->drawLayerLimit();
#endif
    return ALL_LAYERS;
}

void LevelEditor::setLoadCallback(AreaFileCallback callback, void* context)
{
    loadCallback = callback;
    loadContext = context;
}

void LevelEditor::setSaveCallback(AreaFileCallback callback, void* context)
{
    saveCallback = callback;
    saveContext = context;
}

void LevelEditor::setNewAreaCallback(NewAreaCallback callback, void* context)
{
    newAreaCallback = callback;
    newAreaContext = context;
}

bool LevelEditor::updateWelcome()
{
    if (pressed(KEY_N))
        newArea();
    else if (pressed(KEY_L))
        loadArea();
    return true;
}

bool LevelEditor::newArea()
{
    ipc::AreaOptionsRecord record{};
    ipc::writeText(record.title, "New Area");
    ipc::writeText(record.currentFile, "");
    ipc::writeText(record.nextFile, "");
    ipc::writeText(record.datafile, offeredDatafile(mode));
    ipc::writeText(record.palette, "GAME_PAL");
    ipc::writeText(record.font, "GAME_FONT");
    if (!editorForms()->editAreaOptions(record))
        return false;

    const std::string file = ipc::readText(record.currentFile);
    const std::string next = ipc::readText(record.nextFile);
    const std::string datafile = ipc::readText(record.datafile);
    const std::string palette = ipc::readText(record.palette);
    const std::string fontName = ipc::readText(record.font);
    // Names the form should have refused: nothing changes.
    if (!namesUsable({{"Current File", file},
                      {"Next File", next},
                      {"Datafile", datafile},
                      {"Palette", palette},
                      {"Font", fontName}},
                     "New Area")) {
        message = "ERROR: Could not create new file.";
        return false;
    }

    fileName = file;
    bool ok = newAreaCallback && newAreaCallback(file, next, datafile, palette, fontName, newAreaContext);
    if (!ok) {
        message = "ERROR: Could not create new file.";
        return false;
    }
    if (SpriteManager* sprites = SpriteManager::instance())
        sprites->syncAnimationAll();
    resetModes();
    setMode(EditorModeId::SPRITES);
    reportLoadedArea("New Area");
    return true;
}

bool LevelEditor::askFileName(const char* title, const char* filter, bool& refused)
{
    refused = false;
    ipc::InputStringRecord record{};
    ipc::writeText(record.title, title);
    ipc::writeText(record.filter, filter);
    ipc::writeText(record.text, fileName);
    message.clear();
    if (!editorForms()->inputString(record))
        return false;
    const std::string answer = ipc::readText(record.text);
    if (!namesUsable({{"File", answer}}, title)) {
        refused = true;
        return false;
    }
    resetModesOnly();
    fileName = answer;
    return true;
}

void LevelEditor::reportLoadedArea(const char* caption)
{
    Scene* scene = Scene::instance();
    if (scene && !scene->datafile())
        tell(aboutName("The datafile ", scene->datafileName(), " was not found."), caption);
    if (!incompleteFile.empty() && incompleteFile == fileName)
        tell(aboutName("", fileName, " did not read to its end: what follows an unreadable word is lost."), caption);
}

bool LevelEditor::loadArea()
{
    bool refused = false;
    if (!askFileName("Load File", "Area Files (*.lvl)|*.lvl|All Files (*.*)|*.*||", refused)) {
        if (refused)
            message = "ERROR: Could not load file.";
        return false;
    }
    bool ok = loadCallback && loadCallback(fileName, loadContext);
    if (!ok) {
        message = "ERROR: Could not load file.";
        // The open-area operation has already discarded the old world: no
        // mode may keep objects of it.
        resetModes();
        return false;
    }
    if (SpriteManager* sprites = SpriteManager::instance())
        sprites->syncAnimationAll();
    if (Scene* scene = Scene::instance())
        scene->update();
    resetModes();
    setMode(EditorModeId::SPRITES);
    reportLoadedArea("Load File");
    return true;
}

bool LevelEditor::saveArea()
{
    bool refused = false;
    const bool asked = askFileName("Save File", "Area Files (*.1)|*.1|All Files (*.*)|*.*||", refused);
    if (!asked && !refused)
        return false;
    // Saving over a file that was read only in part loses the rest of it.
    if (asked && !incompleteFile.empty() && fileName == incompleteFile &&
        !editorForms()->showMessageBox(aboutName("", fileName, " did not read to its end. Save over it anyway?"),
                                       "Save File", 1))
        return false;
    bool ok = asked && saveCallback && saveCallback(fileName, saveContext);
    if (!ok) {
        // The world is the one the modes were entered on: a reset mode still
        // holds valid copies of its maps, so it is not entered again here.
        message = "ERROR: Could not save file.";
        if (!refused)
            tell(message, "Save File");
        return false;
    }
    if (fileName == incompleteFile)
        incompleteFile.clear();
    resetModes();
    return true;
}

// ---------------------------------------------------------------- drawing

void LevelEditor::draw()
{
    switch (mode) {
    case EditorModeId::SPRITES:
    case EditorModeId::TEXTURES:
    case EditorModeId::ANI_TEXTURES: drawOverlays(); break;
    case EditorModeId::WELCOME: drawWelcome(); break;
    default: break;
    }
}

void LevelEditor::drawFrame()
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    const int32_t limit = drawLayerLimit();
    // A frame whose revisions moved on since the last frame is drawn as it
    // stands: while something changes on every frame (a piece following the
    // mouse), keeping would only cost. It is kept on the first frame that
    // finds them as the last one did.
    stillRevisions(stillKey_);
    const bool settled = stillKey_ == lastStillKey_;
    lastStillKey_.swap(stillKey_);
    bool clearOwed = false;
    BITMAP* back = scene->takeBackBuffer(clearOwed);
    if (!isEditing(mode) || !back || !KeptLayer::keeps(back) || !settled) {
        unsettledFrames_ += isEditing(mode) && !settled;
        if (clearOwed)
            scene->clearBackBuffer();
        scene->draw(limit, true);
        draw();
        return;
    }
    // Between the designer's edits nothing of the scenery or the overlays
    // moves: one copy of both, made again when a revision of what they read
    // has moved on (over the owed clear, the copy stands in for it).
    stillLayer_.draw(
        back, lastStillKey_,
        [this, scene, limit](BITMAP* target) {
            scene->drawOn(target, limit, true);
            drawKeptOverlays(target);
            if (EditorMode* m = modeFor(mode))
                m->drawStill(target);
        },
        clearOwed);
    if (EditorMode* m = modeFor(mode))
        m->drawMoving(back);
    drawMessageLine(back);
}

void LevelEditor::stillRevisions(std::vector<int32_t>& key) const
{
    overlayRevisions(key);
    const Scene* scene = Scene::instance();
    pushKey64(key, static_cast<int64_t>(scene->drawnRevision()));
    // The layer limit and the mode's outlines and selection.
    const EditorMode* m = modeFor(mode);
    pushKey64(key, m ? static_cast<int64_t>(m->stillRevision()) : 0);
}

void LevelEditor::drawOverlays()
{
    Scene* scene = Scene::instance();
    if (!scene || !scene->backBuffer())
        return;
    BITMAP* back = scene->backBuffer();
    drawKeptOverlays(back);
    drawModeAndMessage(back);
}

void LevelEditor::drawKeptOverlays(BITMAP* target)
{
    if (KeptLayer::keeps(target)) {
        overlayRevisions(overlayKey_);
        overlayLayer_.draw(target, overlayKey_, [this](BITMAP* t) { paintOverlays(t); });
    } else {
        paintOverlays(target);
    }
}

void LevelEditor::drawModeAndMessage(BITMAP* back)
{
    if (EditorMode* m = modeFor(mode))
        m->draw(back);
    drawMessageLine(back);
}

void LevelEditor::drawMessageLine(BITMAP* back) const
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;
    // On a dark band of its own, over whatever the area shows there.
    const int c = scene->colour(0);
    const int band = makecol(0, 0, 0);
    if (!message.empty())
        textout_centre_ex(back, font, message.c_str(), 320, MESSAGE_LINE_Y, c, band);
    if (askingToLeave)
        textout_centre_ex(back, font, LEAVE_QUESTION, 320, MESSAGE_LINE_Y - 10, c, band);
}

void LevelEditor::paintOverlays(BITMAP* target) const
{
    Scene* scene = Scene::instance();
    if (!scene)
        return;

    if (showGrid) {
        const int c = scene->colour(0);
        for (int x = 20; x <= 620; x += CELL_WIDTH)
            vline(target, x, 15, 465, c);
        for (int y = 15; y <= 465; y += CELL_HEIGHT)
            hline(target, 20, y, 620, c);
    }

    if (showSpriteBoxes) {
        std::map<int32_t, Sprite*> sprites;
        if (SpriteManager* manager = SpriteManager::instance())
            sprites = manager->idMap();
        if (Hero* hero = Hero::instance())
            sprites[0] = hero;
        const int c = scene->colour(7);
        for (const auto& entry : sprites) {
            const Sprite* s = entry.second;
            if (!s)
                continue;
            rectfill(target, 20 * s->startCol + 24, 18 * s->startRow + 19, 20 * (s->startCol + s->width) + 16,
                     18 * (s->startRow + s->height) + 11, c);
        }
    }

    if (showCollision) {
        if (AreaGrid* grid = AreaGrid::instance()) {
            for (int col = 0; col < GRID_COLUMNS; ++col) {
                for (int row = 0; row < GRID_ROWS; ++row) {
                    const int index = cellColourIndex(grid->cellType(col, row));
                    if (index >= 0)
                        rectfill(target, 20 * col + 21, 18 * row + 16, 20 * col + 39, 18 * row + 32,
                                 scene->colour(index));
                }
            }
        }
        centredText(target, "NO_GO", 500, 1, scene->colour(3));
        centredText(target, "HERO", 540, 1, scene->colour(4));
        centredText(target, "BLOCK", 580, 1, scene->colour(10));
        centredText(target, "DOOR", 620, 1, scene->colour(5));
    }
}

void LevelEditor::overlayRevisions(std::vector<int32_t>& key) const
{
    key.clear();
    const Scene* scene = Scene::instance();
    const SpriteManager* sprites = SpriteManager::instance();
    const AreaGrid* grid = AreaGrid::instance();
    for (const uint64_t r : {view_.value(), scene->lookRevision(), Sprite::placementRevision(),
                             sprites ? sprites->listRevision() : 0, grid ? grid->cellsRevision() : 0})
        pushKey64(key, static_cast<int64_t>(r));
}

void LevelEditor::drawWelcome()
{
    Scene* scene = Scene::instance();
    if (!scene || !scene->backBuffer())
        return;
    BITMAP* back = scene->backBuffer();
    const int c = scene->colour(0);
    centredText(back, "<<<   WELCOME TO THE ORBA LEVEL EDITOR  >>>", 320, 220, c);
    centredText(back, "Hit [N] to create a new area", 320, 240, c);
    centredText(back, "Hit [L] to load an existing area", 320, 250, c);
    centredText(back, "Hit [ESC] to exit", 320, 260, c);
    centredText(back, message, 320, 310, c);
}
