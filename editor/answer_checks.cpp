/*
 * Checks each answer record from Propdesk field by field against the record that was sent, and
 * returns the first problem as a message, or an empty string. Each answerProblem makes a Checker,
 * feeds it the fields in record order and returns the one problem it kept. Once a problem is set,
 * every later check returns at once, so the message names the earliest bad field. Records with
 * counts check the count before the entries, because the answer's count decides which entries are
 * live and which must be unused.
 */
#include "editor/answer_checks.h"

#include <cstring>

#include "ipc/form_names.h"
#include "runtime/core/types.h"
#include "runtime/world/area_grid.h"

namespace answer_checks {

namespace {

// Flag fields run from 0 to FLAG_MAX; flagField also lets them hold -1.
constexpr std::int32_t FLAG_MAX = ipc::FLAG_COUNT - 1;
// Sprite and tile-sprite types pass from 0 up to the number of ORBATILT.
constexpr std::int32_t SPRITE_TYPE_MAX = static_cast<std::int32_t>(SpriteType::ORBATILT);

// Runs the field checks of one record in order and keeps the first problem.
class Checker {
public:
    // A number: in lo..hi, or as it was sent.
    void range(const char* label, std::int32_t answer, std::int32_t sent, std::int32_t lo, std::int32_t hi)
    {
        // The earlier problem wins, and a value equal to what was sent passes even outside lo..hi.
        // For example, with lo -1 and hi 29, answer 30 with sent 30 passes, while answer 31 with
        // sent 5 gives "X 31 is not within -1 to 29."
        if (!problem_.empty() || answer == sent || (answer >= lo && answer <= hi))
            return;
        problem_ = std::string(label) + " " + std::to_string(answer) + " is not within " + std::to_string(lo) + " to " +
                   std::to_string(hi) + ".";
    }
    // A yes/no byte: 0 or 1 (what every writer writes), or as it was sent.
    void truth(const char* label, std::uint8_t answer, std::uint8_t sent)
    {
        // Answer 2 with sent 2 passes; answer 2 with sent 0 fails.
        if (!problem_.empty() || answer == sent || answer <= 1)
            return;
        problem_ = std::string(label) + " holds " + std::to_string(answer) + " instead of 0 or 1.";
    }
    // A text field: ended within the field.
    template <std::size_t N>
    void text(const char* label, const char (&answer)[N])
    {
        // There is no sent value to fall back on, so an unended field fails even when it went out
        // that way. memchr searches all N bytes for the end.
        if (problem_.empty() && std::memchr(answer, '\0', N) == nullptr)
            problem_ = std::string(label) + " is not ended within its " + std::to_string(N) + " bytes.";
    }
    // A name: ended within its field and keeping the name rules, or as sent.
    template <std::size_t N>
    void name(const char* label, const char (&answer)[N], const char (&sent)[N], std::size_t maxLength)
    {
        // The name must be ended before anything else, so readText below never runs past the
        // field.
        text(label, answer);
        // All N bytes are compared, so a change after the terminator also counts as changed and
        // brings the name rules into play. problem_ stays empty when nameMessage returns empty
        // text.
        if (!problem_.empty() || std::memcmp(answer, sent, N) == 0)
            return;
        problem_ = ipc::nameMessage(label, ipc::readText(answer), maxLength);
    }
    // Bytes no writer fills (padding, entries past a count): zero, or as sent.
    void unused(const char* label, const void* answer, const void* sent, std::size_t n)
    {
        if (!problem_.empty() || std::memcmp(answer, sent, n) == 0)
            return;
        // This is reached only when the bytes differ from what was sent; such bytes then pass only
        // when every one is zero.
        const auto* bytes = static_cast<const unsigned char*>(answer);
        for (std::size_t i = 0; i < n; ++i)
            if (bytes[i] != 0) {
                problem_ = std::string(label) + " holds bytes no form writes.";
                return;
            }
    }
    // sizeof the whole array makes n a byte count. For a T wider than a byte this is not N.
    template <typename T, std::size_t N>
    void pad(const char* label, const T (&answer)[N], const T (&sent)[N])
    {
        unused(label, answer, sent, sizeof answer);
    }
    // A count: in 0..max. Unlike the other numbers, it is checked even when
    // it is as sent: the entries it covers are read from the answer.
    void count(const char* label, std::int32_t answer, std::int32_t max)
    {
        // The loops that follow index arrays by this count, so a count outside 0..max must stop
        // them before they start.
        if (problem_.empty() && (answer < 0 || answer > max))
            problem_ =
                std::string(label) + " " + std::to_string(answer) + " is not within 0 to " + std::to_string(max) + ".";
    }

    const std::string& problem() const { return problem_; }

private:
    std::string problem_;
};

void flagField(Checker& c, const char* label, std::int32_t answer, std::int32_t sent)
{
    // The -1 lower bound is shared by the sprite's switch and reset flags and a trigger's target
    // flag, but not by a condition's flag.
    c.range(label, answer, sent, -1, FLAG_MAX);
}

} // namespace

// The packet's fields have no sent copy, so they are compared with fixed values instead.
std::string packetProblem(const ipc::IpcPacket& answer)
{
    Checker c;
    // With sent given as 0, only 0 or 1 pass.
    c.truth("The answer's result", answer.result, 0);
    // An all-zero array, so any reserved byte that is not zero fails.
    const std::uint8_t none[sizeof answer.reserved] = {};
    c.pad("The answer's reserved bytes", answer.reserved, none);
    return c.problem();
}

std::string answerProblem(const ipc::InputStringRecord& sent, const ipc::InputStringRecord& answer)
{
    // Only the text is taken back.
    Checker c;
    // The file name is the only field compared.
    c.name("File", answer.text, sent.text, ipc::MAX_FILE_NAME);
    return c.problem();
}

std::string answerProblem(const ipc::AreaOptionsRecord& sent, const ipc::AreaOptionsRecord& answer)
{
    Checker c;
    // The title is checked only for its end and never against the sent title.
    c.text("Title", answer.title);
    c.name("Current File", answer.currentFile, sent.currentFile, ipc::MAX_FILE_NAME);
    c.name("Next File", answer.nextFile, sent.nextFile, ipc::MAX_FILE_NAME);
    c.name("Datafile", answer.datafile, sent.datafile, ipc::MAX_FILE_NAME);
    c.name("Palette", answer.palette, sent.palette, ipc::MAX_FILE_NAME);
    c.name("Font", answer.font, sent.font, ipc::MAX_FILE_NAME);
    return c.problem();
}

std::string answerProblem(const ipc::SpriteRecord& sent, const ipc::SpriteRecord& a)
{
    const ipc::SpriteRecord& s = sent;
    Checker c;
    c.text("Title", a.title);
    c.truth("Type Selectable", a.typeSelectable, s.typeSelectable);
    // The ID range starts at -1, so -1 passes as well as 0 to MAX_ID.
    c.range("ID", a.id, s.id, -1, MAX_ID);
    c.range("X", a.x, s.x, -1, GRID_COLUMNS - 1);
    c.range("Y", a.y, s.y, -1, GRID_ROWS - 1);
    c.range("Direction", a.direction, s.direction, 0, static_cast<std::int32_t>(Direction::RIGHT));
    c.range("Type", a.type, s.type, 0, SPRITE_TYPE_MAX);
    c.name("Ani File", a.graphicsName, s.graphicsName, ipc::MAX_PICTURE_NAME);
    c.range("Active Type", a.activationMode, s.activationMode, 0, static_cast<std::int32_t>(ActivationMode::RESPAWN));
    flagField(c, "Activate Flag", a.activateFlag, s.activateFlag);
    c.truth("Activate Value", a.activateValue, s.activateValue);
    flagField(c, "Deactivate Flag", a.deactivateFlag, s.deactivateFlag);
    c.truth("Deactivate Value", a.deactivateValue, s.deactivateValue);
    // A teleport's target cell, or a tilt block's width and height.
    c.range("Dest X / Width", a.destXOrWidth, s.destXOrWidth, -1, GRID_COLUMNS);
    c.range("Dest Y / Height", a.destYOrHeight, s.destYOrHeight, -1, GRID_ROWS);
    c.truth("Spring Up", a.springUp, s.springUp);
    c.truth("Deform Up", a.deformUp, s.deformUp);
    flagField(c, "Block Switch Flag", a.blockSwitchOnFlag, s.blockSwitchOnFlag);
    c.truth("Block Switch Value", a.blockSwitchOnValue, s.blockSwitchOnValue);
    flagField(c, "Block Reset Flag", a.blockResetFlag, s.blockResetFlag);
    c.truth("Block Reset Value", a.blockResetValue, s.blockResetValue);
    const auto blockModeMax = static_cast<std::int32_t>(SwitchBlockMode::PULSE);
    c.range("Block Switch Type", a.blockSwitchMode, s.blockSwitchMode, 0, blockModeMax);
    c.range("Block Hit Type", a.blockHitMode, s.blockHitMode, 0, blockModeMax);
    flagField(c, "Tile Switch Flag", a.tileSwitchOnFlag, s.tileSwitchOnFlag);
    c.truth("Tile Switch Value", a.tileSwitchOnValue, s.tileSwitchOnValue);
    flagField(c, "Tile Reset Flag", a.tileResetFlag, s.tileResetFlag);
    c.truth("Tile Reset Value", a.tileResetValue, s.tileResetValue);
    c.range("Tile Switch Type", a.tileSwitchMode, s.tileSwitchMode, 0, static_cast<std::int32_t>(SwitchTileMode::HOLD));
    c.range("Tile Overlap", a.tileOverlap, s.tileOverlap, 0, static_cast<std::int32_t>(OverlapMode::PART));
    c.range("Tile Sprite Type", a.tileSpriteType, s.tileSpriteType, 0, SPRITE_TYPE_MAX);
    c.truth("Tile Block Stop", a.tileBlockStop, s.tileBlockStop);
    c.range("Tilt Counter", a.tiltCounter, s.tiltCounter, 0, MAX_TILT_MOVES);
    // Each padding block is checked separately, so a stray byte in any of them fails.
    c.pad("Padding", a.pad101, s.pad101);
    c.pad("Padding", a.pad185, s.pad185);
    c.pad("Padding", a.pad193, s.pad193);
    c.pad("Padding", a.pad206, s.pad206);
    c.pad("Padding", a.pad213, s.pad213);
    c.pad("Padding", a.pad221, s.pad221);
    c.pad("Padding", a.pad237, s.pad237);
    c.pad("Padding", a.pad245, s.pad245);
    c.pad("Padding", a.pad261, s.pad261);
    return c.problem();
}

std::string answerProblem(const ipc::TextureRecord& sent, const ipc::TextureRecord& a)
{
    const ipc::TextureRecord& s = sent;
    Checker c;
    c.text("Title", a.title);
    c.truth("ID Editable", a.idEditable, s.idEditable);
    c.pad("Padding", a.pad101, s.pad101);
    c.range("ID", a.id, s.id, -1, MAX_ID);
    c.range("Base X", a.baseX, s.baseX, -MAX_PIXEL, MAX_PIXEL);
    c.range("Base Y", a.baseY, s.baseY, -MAX_PIXEL, MAX_PIXEL);
    c.range("Offset X", a.offsetX, s.offsetX, -MAX_PIXEL, MAX_PIXEL);
    c.range("Offset Y", a.offsetY, s.offsetY, -MAX_PIXEL, MAX_PIXEL);
    c.range("Layer", a.layer, s.layer, 0, MAX_LAYER);
    c.range("Texture Type", a.type, s.type, 0, static_cast<std::int32_t>(TextureType::PRIORITY));
    c.range("Tiles X", a.tilesX, s.tilesX, 0, MAX_TILES);
    c.range("Tiles Y", a.tilesY, s.tilesY, 0, MAX_TILES);
    // The piece count has to be valid before the loop reads pieces by it.
    c.count("Piece count", a.pieceCount, ipc::MAX_TEXTURE_PIECES);
    // Returning here keeps a bad count from reaching the loop.
    if (!c.problem().empty())
        return c.problem();
    for (int i = 0; i < ipc::MAX_TEXTURE_PIECES; ++i) {
        const ipc::TexturePieceRecord& p = a.pieces[i];
        const ipc::TexturePieceRecord& q = s.pieces[i];
        // Pieces past the count must match the sent piece byte for byte or be all zero, their
        // padding included.
        if (i >= a.pieceCount) {
            c.unused("A piece past the count", &p, &q, sizeof p);
            continue;
        }
        c.range("Piece X", p.x, q.x, -MAX_PIXEL, MAX_PIXEL);
        c.range("Piece Y", p.y, q.y, -MAX_PIXEL, MAX_PIXEL);
        // Each live piece's picture name follows the picture-name rules unless it comes back
        // unchanged.
        c.name("Pic String", p.name, q.name, ipc::MAX_PICTURE_NAME);
        c.range("Flip", p.flip, q.flip, 0, static_cast<std::int32_t>(FlipMode::VH));
    }
    return c.problem();
}

std::string answerProblem(const ipc::FlagsRecord& sent, const ipc::FlagsRecord& a)
{
    const ipc::FlagsRecord& s = sent;
    Checker c;
    c.text("Title", a.title);
    c.text("Area File", a.areaFile);
    // Every flag is checked, all FLAG_COUNT of them; none is skipped by a count.
    for (int i = 0; i < ipc::FLAG_COUNT; ++i)
        c.truth("A flag", a.flags[i], s.flags[i]);
    c.count("Trigger count", a.triggerCount, ipc::MAX_TRIGGERS);
    if (!c.problem().empty())
        return c.problem();
    for (int t = 0; t < ipc::MAX_TRIGGERS; ++t) {
        const ipc::TriggerRecord& at = a.triggers[t];
        const ipc::TriggerRecord& st = s.triggers[t];
        if (t >= a.triggerCount) {
            c.unused("A trigger past the count", &at, &st, sizeof at);
            continue;
        }
        // A trigger's condition count is checked before that trigger's conditions are read. A bad
        // count ends the whole check with this problem.
        c.count("Condition count", at.conditionCount, ipc::MAX_CONDITIONS);
        if (!c.problem().empty())
            return c.problem();
        for (int k = 0; k < ipc::MAX_CONDITIONS; ++k) {
            const ipc::TriggerCondition& ac = at.conditions[k];
            const ipc::TriggerCondition& sc = st.conditions[k];
            // Conditions past a live trigger's count must be unused, just as whole triggers past
            // triggerCount are.
            if (k >= at.conditionCount) {
                c.unused("A condition past the count", &ac, &sc, sizeof ac);
                continue;
            }
            // A condition's flag starts at 0; unlike the target flag below, -1 fails here.
            c.range("Condition flag", ac.flag, sc.flag, 0, FLAG_MAX);
            c.truth("Condition value", ac.value, sc.value);
            c.pad("Padding", ac.pad5, sc.pad5);
        }
        flagField(c, "Target flag", at.targetFlag, st.targetFlag);
        c.truth("Target value", at.targetValue, st.targetValue);
        c.pad("Padding", at.pad89, st.pad89);
        // The trigger mode runs from 0 to the number of INVERSE.
        c.range("Trigger mode", at.mode, st.mode, 0, static_cast<std::int32_t>(TriggerMode::INVERSE));
    }
    return c.problem();
}

std::string answerProblem(const ipc::DialogueRecord& sent, const ipc::DialogueRecord& a)
{
    Checker c;
    c.text("Title", a.title);
    // Only the disabled byte is compared with what was sent; both texts need only be ended within
    // their fields.
    c.truth("Dialogue Disabled", a.disabled, sent.disabled);
    c.text("Dialogue text", a.text);
    return c.problem();
}

} // namespace answer_checks
