/*
 * Builds the sprite form and converts between the packet's sprite record and the form's members.
 * loadFromPacket turns enumeration values into list rows and byte flags into T/F rows,
 * DoDataExchange binds those members to controls, and storeToPacket turns rows back into values.
 * Which controls of the "Options" group show depends on the selected type: showOptionsForType
 * hides all of optionControls() and then shows one type's set, and it runs again whenever the type
 * list changes. Each handler reads the controls into the members first and stops when an integer
 * edit is refused.
 */
#include "propdesk/sprite_dialog.h"

#include "propdesk/name_check.h"
#include "common/kinds.h"
#include "propdesk/enum_labels.h"

using namespace platform;

const char* const CSpriteDialog::ANI_FILTER = "Animation Files (*.ani)|*.ani|All Files (*.*)|*.*||";

namespace {

// What a refused animation name's message calls the edit.
const char* const ANI_LABEL = "Ani File";

// Array order is the row order of both the type list and the tile sprite type list; rowOf and
// valueOfRow map between a row and the SpriteType it is keyed by, so reordering entries changes
// which row means which type.
const EnumLabel<SpriteType> kSpriteTypes[] = {
    {SpriteType::UNKNOWN, "Unknown"},
    {SpriteType::HERO, "Hero"},
    {SpriteType::SLIDEBLOCK, "Slide Block"},
    {SpriteType::SMASHBLOCK, "Smash Block"},
    {SpriteType::REACTIONBLOCK, "Reaction Block"},
    {SpriteType::SPRING, "Spring"},
    {SpriteType::TILTBLOCK, "Tilt Block"},
    {SpriteType::SWITCHBLOCK, "Switch Block"},
    {SpriteType::DETONATOR, "Detonator"},
    {SpriteType::DYNAMITE, "Dynamite Block"},
    {SpriteType::TILT, "Tilt Tile"},
    {SpriteType::SWITCHTILE, "Switch Tile"},
    {SpriteType::HOLE, "Hole"},
    {SpriteType::TELEPORT, "Teleport Tile"},
    {SpriteType::DEFORM, "Deform Tile"},
    {SpriteType::PROP, "Prop"},
    {SpriteType::ORBABLOCK, "Orba Block"},
    {SpriteType::ORBATILT, "Orba Tilt"},
};
// ANY ("ALL" in area files) is no choice of the form.
const EnumLabel<Direction> kDirections[] = {
    {Direction::NONE, "Unknown"}, {Direction::UP, "Up"},       {Direction::LEFT, "Left"},
    {Direction::DOWN, "Down"},    {Direction::RIGHT, "Right"},
};
const EnumLabel<ActivationMode> kActiveTypes[] = {
    {ActivationMode::ACTIVE, "Active"}, {ActivationMode::INACTIVE, "Inactive"}, {ActivationMode::RESPAWN, "Respawn"}};
// Block switch type and block hit type share this one table, so both lists offer Persist, Toggle
// and Pulse in the same rows.
const EnumLabel<SwitchBlockMode> kBlockModes[] = {
    {SwitchBlockMode::PERSIST, "Persist"}, {SwitchBlockMode::TOGGLE, "Toggle"}, {SwitchBlockMode::PULSE, "Pulse"}};
const EnumLabel<SwitchTileMode> kTileModes[] = {{SwitchTileMode::PERSIST, "Persist"}, {SwitchTileMode::HOLD, "Hold"}};
const EnumLabel<OverlapMode> kOverlaps[] = {{OverlapMode::FULL, "Full"}, {OverlapMode::PART, "Partial"}};
// Row 0 is "T" and row 1 is "F" in every T/F list; truthPosition and truthOf convert between these
// rows and the record's byte flags.
const std::vector<const char*> kTrueFalse = {"T", "F"};

// Any nonzero flag shows as row 0 "T": a flag of 5 gives 0, a flag of 0 gives 1 ("F").
int truthPosition(std::uint8_t flag) { return flag != 0 ? 0 : 1; }
// Only row 1 stores 0; row 0 and an unselected list (-1) both store 1.
std::uint8_t truthOf(int position) { return position == 1 ? 0 : 1; }

// Rows of the "Options" group.
constexpr int kRow0 = 113, kRowStep = 18;
// Row r of the Options group sits at 113 + 18r, so row(3) is 167; several types put their first
// option on row(0), which works because only one type's controls are visible at a time.
constexpr int row(int r) { return kRow0 + r * kRowStep; }
// Edits start at 100 and are 50 wide, ending at 150, so T/F lists at 154 leave a 4-unit gap after
// them.
constexpr int kOptLabelX = 15, kOptLabelW = 80, kOptEditX = 100, kOptEditW = 50, kOptValueX = 154;

} // namespace

// showOptionsForType hides every control listed here before it shows the type's own set, so an
// option control that is left out of this list stays visible for every type.
const std::vector<int>& CSpriteDialog::optionControls()
{
    static const std::vector<int> ids = {
        IDC_SPRING_UP_LABEL,
        IDC_SPRING_UP,
        IDC_DEFORM_UP_LABEL,
        IDC_DEFORM_UP,
        IDC_DEST_X_LABEL,
        IDC_DEST_X,
        IDC_DEST_Y_LABEL,
        IDC_DEST_Y,
        IDC_TILT_COUNTER_LABEL,
        IDC_TILT_COUNTER,
        IDC_BLOCK_SWITCH_ON_LABEL,
        IDC_BLOCK_SWITCH_ON,
        IDC_BLOCK_SWITCH_ON_VALUE,
        IDC_BLOCK_RESET_LABEL,
        IDC_BLOCK_RESET,
        IDC_BLOCK_RESET_VALUE,
        IDC_BLOCK_SWITCH_TYPE_LABEL,
        IDC_BLOCK_SWITCH_TYPE,
        IDC_BLOCK_HIT_TYPE_LABEL,
        IDC_BLOCK_HIT_TYPE,
        IDC_TILE_SWITCH_ON_LABEL,
        IDC_TILE_SWITCH_ON,
        IDC_TILE_SWITCH_ON_VALUE,
        IDC_TILE_RESET_LABEL,
        IDC_TILE_RESET,
        IDC_TILE_RESET_VALUE,
        IDC_TILE_SWITCH_TYPE_LABEL,
        IDC_TILE_SWITCH_TYPE,
        IDC_TILE_OVERLAP_LABEL,
        IDC_TILE_OVERLAP,
        IDC_TILE_SPRITE_TYPE_LABEL,
        IDC_TILE_SPRITE_TYPE,
        IDC_TILE_BLOCK_STOP_LABEL,
        IDC_TILE_BLOCK_STOP,
    };
    return ids;
}

const DialogTemplate& CSpriteDialog::dialogTemplate130()
{
    using K = DialogControlKind;
    // Template 130 gives each control its ID, kind, text, position and size; option positions are
    // reused across types, e.g. Spring Up, Deform Up, Dest X, Tilt Counter, Block Switch ON and
    // Tile Switch ON all sit on row(0).
    static const DialogTemplate tpl{
        130,
        "Edit Sprite",
        300,
        254,
        false,
        {
            {IDC_ID, K::Edit, "", 50, 7, 50, 14, "ID"},
            {IDC_X, K::Edit, "", 50, 25, 50, 14, "X"},
            {IDC_Y, K::Edit, "", 50, 43, 50, 14, "Y"},
            {IDC_SPRITE_TYPE, K::DropList, "", 170, 7, 123, 14, "Sprite Type", labelsOf(kSpriteTypes)},
            {IDC_DIRECTION, K::DropList, "", 170, 25, 123, 14, "Direction", labelsOf(kDirections)},
            {IDC_ACTIVE_TYPE, K::DropList, "", 170, 43, 123, 14, "Active Type", labelsOf(kActiveTypes)},
            {IDC_ANI_FILE, K::Edit, "", 50, 61, 221, 14, "Ani File"},
            {IDC_BROWSE_ANI, K::Button, "...", 275, 61, 18, 14},
            {IDC_FLAG_ON, K::Edit, "", 50, 79, 50, 14, "Flag ON"},
            {IDC_FLAG_ON_VALUE, K::DropList, "", 104, 79, 30, 14, nullptr, kTrueFalse},
            {IDC_FLAG_OFF, K::Edit, "", 200, 79, 50, 14, "Flag OFF"},
            {IDC_FLAG_OFF_VALUE, K::DropList, "", 254, 79, 30, 14, nullptr, kTrueFalse},
            {IDSTATIC, K::Group, "Options", 7, 99, 286, 128},

            {IDC_SPRING_UP_LABEL, K::Label, "Spring Up", kOptLabelX, row(0), kOptLabelW, 12},
            {IDC_SPRING_UP, K::DropList, "", kOptEditX, row(0), 30, 14, nullptr, kTrueFalse},
            {IDC_DEFORM_UP_LABEL, K::Label, "Deform Up", kOptLabelX, row(0), kOptLabelW, 12},
            {IDC_DEFORM_UP, K::DropList, "", kOptEditX, row(0), 30, 14, nullptr, kTrueFalse},
            {IDC_DEST_X_LABEL, K::Label, "Dest X", kOptLabelX, row(0), kOptLabelW, 12},
            {IDC_DEST_X, K::Edit, "", kOptEditX, row(0), kOptEditW, 14},
            {IDC_DEST_Y_LABEL, K::Label, "Dest Y", kOptLabelX, row(1), kOptLabelW, 12},
            {IDC_DEST_Y, K::Edit, "", kOptEditX, row(1), kOptEditW, 14},
            {IDC_TILT_COUNTER_LABEL, K::Label, "Tilt Counter", kOptLabelX, row(0), kOptLabelW, 12},
            {IDC_TILT_COUNTER, K::Edit, "", kOptEditX, row(0), kOptEditW, 14},

            {IDC_BLOCK_SWITCH_ON_LABEL, K::Label, "Block Switch ON", kOptLabelX, row(0), kOptLabelW, 12},
            {IDC_BLOCK_SWITCH_ON, K::Edit, "", kOptEditX, row(0), kOptEditW, 14},
            {IDC_BLOCK_SWITCH_ON_VALUE, K::DropList, "", kOptValueX, row(0), 30, 14, nullptr, kTrueFalse},
            {IDC_BLOCK_RESET_LABEL, K::Label, "Block Reset", kOptLabelX, row(1), kOptLabelW, 12},
            {IDC_BLOCK_RESET, K::Edit, "", kOptEditX, row(1), kOptEditW, 14},
            {IDC_BLOCK_RESET_VALUE, K::DropList, "", kOptValueX, row(1), 30, 14, nullptr, kTrueFalse},
            {IDC_BLOCK_SWITCH_TYPE_LABEL, K::Label, "Block Switch Type", kOptLabelX, row(2), kOptLabelW, 12},
            {IDC_BLOCK_SWITCH_TYPE, K::DropList, "", kOptEditX, row(2), 84, 14, nullptr, labelsOf(kBlockModes)},
            {IDC_BLOCK_HIT_TYPE_LABEL, K::Label, "Block Hit Type", kOptLabelX, row(3), kOptLabelW, 12},
            {IDC_BLOCK_HIT_TYPE, K::DropList, "", kOptEditX, row(3), 84, 14, nullptr, labelsOf(kBlockModes)},

            {IDC_TILE_SWITCH_ON_LABEL, K::Label, "Tile Switch ON", kOptLabelX, row(0), kOptLabelW, 12},
            {IDC_TILE_SWITCH_ON, K::Edit, "", kOptEditX, row(0), kOptEditW, 14},
            {IDC_TILE_SWITCH_ON_VALUE, K::DropList, "", kOptValueX, row(0), 30, 14, nullptr, kTrueFalse},
            {IDC_TILE_RESET_LABEL, K::Label, "Tile Reset", kOptLabelX, row(1), kOptLabelW, 12},
            {IDC_TILE_RESET, K::Edit, "", kOptEditX, row(1), kOptEditW, 14},
            {IDC_TILE_RESET_VALUE, K::DropList, "", kOptValueX, row(1), 30, 14, nullptr, kTrueFalse},
            {IDC_TILE_SWITCH_TYPE_LABEL, K::Label, "Tile Switch Type", kOptLabelX, row(2), kOptLabelW, 12},
            {IDC_TILE_SWITCH_TYPE, K::DropList, "", kOptEditX, row(2), 84, 14, nullptr, labelsOf(kTileModes)},
            {IDC_TILE_OVERLAP_LABEL, K::Label, "Tile Overlap Type", kOptLabelX, row(3), kOptLabelW, 12},
            {IDC_TILE_OVERLAP, K::DropList, "", kOptEditX, row(3), 84, 14, nullptr, labelsOf(kOverlaps)},
            {IDC_TILE_SPRITE_TYPE_LABEL, K::Label, "Tile Sprite Type", kOptLabelX, row(4), kOptLabelW, 12},
            {IDC_TILE_SPRITE_TYPE, K::DropList, "", kOptEditX, row(4), 123, 14, nullptr, labelsOf(kSpriteTypes)},
            {IDC_TILE_BLOCK_STOP_LABEL, K::Label, "Tile Block Stop", kOptLabelX, row(5), kOptLabelW, 12},
            {IDC_TILE_BLOCK_STOP, K::DropList, "", kOptEditX, row(5), 30, 14, nullptr, kTrueFalse},

            {IDOK, K::DefaultButton, "OK", 187, 233, 50, 14},
            {IDCANCEL, K::Button, "Cancel", 243, 233, 50, 14},
        }};
    return tpl;
}

// The layout is the static template 130, built once and shared by every sprite form.
CSpriteDialog::CSpriteDialog() : CDialog(dialogTemplate130()) {}

void CSpriteDialog::loadFromPacket(const ipc::IpcPacket& request)
{
    ipc::SpriteRecord r{};
    ipc::getRecord(request, r);
    // Only a nonzero typeSelectable lets the user change the type list and lets a type change
    // replace the animation name.
    typeSelectable = r.typeSelectable != 0;
    title = ipc::readText(r.title);

    // Enumeration values become list rows here and turn back into values in storeToPacket; the T/F
    // fields go through truthPosition instead.
    type = rowOf(kSpriteTypes, r.type);
    direction = rowOf(kDirections, r.direction);
    activationMode = rowOf(kActiveTypes, r.activationMode);
    activateValue = truthPosition(r.activateValue);
    deactivateValue = truthPosition(r.deactivateValue);
    springUp = truthPosition(r.springUp);
    deformUp = truthPosition(r.deformUp);
    blockSwitchOnValue = truthPosition(r.blockSwitchOnValue);
    blockResetValue = truthPosition(r.blockResetValue);
    blockSwitchMode = rowOf(kBlockModes, r.blockSwitchMode);
    blockHitMode = rowOf(kBlockModes, r.blockHitMode);
    tileSwitchOnValue = truthPosition(r.tileSwitchOnValue);
    tileResetValue = truthPosition(r.tileResetValue);
    tileSwitchMode = rowOf(kTileModes, r.tileSwitchMode);
    tileOverlap = rowOf(kOverlaps, r.tileOverlap);
    tileSpriteType = rowOf(kSpriteTypes, r.tileSpriteType);
    tileBlockStop = truthPosition(r.tileBlockStop);

    graphicsName = ipc::readText(r.graphicsName);
    id = r.id;
    x = r.x;
    y = r.y;
    activateFlag = r.activateFlag;
    deactivateFlag = r.deactivateFlag;
    destXOrWidth = r.destXOrWidth;
    destYOrHeight = r.destYOrHeight;
    tiltCounter = r.tiltCounter;
    blockSwitchOnFlag = r.blockSwitchOnFlag;
    blockResetFlag = r.blockResetFlag;
    tileSwitchOnFlag = r.tileSwitchOnFlag;
    tileResetFlag = r.tileResetFlag;
}

void CSpriteDialog::storeToPacket(ipc::IpcPacket& result) const
{
    // Starting from a zeroed record, every member the form edits is written back; title and
    // typeSelectable are not written and stay zero.
    ipc::SpriteRecord r{};
    r.id = id;
    r.x = x;
    r.y = y;
    r.direction = valueOfRow(kDirections, direction);
    r.type = valueOfRow(kSpriteTypes, type);
    ipc::writeText(r.graphicsName, graphicsName); // a longer name is cut to the field
    r.activationMode = valueOfRow(kActiveTypes, activationMode);
    r.activateFlag = activateFlag;
    r.activateValue = truthOf(activateValue);
    r.deactivateFlag = deactivateFlag;
    r.deactivateValue = truthOf(deactivateValue);
    r.destXOrWidth = destXOrWidth;
    r.destYOrHeight = destYOrHeight;
    r.springUp = truthOf(springUp);
    r.deformUp = truthOf(deformUp);
    r.blockSwitchOnFlag = blockSwitchOnFlag;
    r.blockSwitchOnValue = truthOf(blockSwitchOnValue);
    r.blockResetFlag = blockResetFlag;
    r.blockResetValue = truthOf(blockResetValue);
    r.blockSwitchMode = valueOfRow(kBlockModes, blockSwitchMode);
    r.blockHitMode = valueOfRow(kBlockModes, blockHitMode);
    r.tileSwitchOnFlag = tileSwitchOnFlag;
    r.tileSwitchOnValue = truthOf(tileSwitchOnValue);
    r.tileResetFlag = tileResetFlag;
    r.tileResetValue = truthOf(tileResetValue);
    r.tileSwitchMode = valueOfRow(kTileModes, tileSwitchMode);
    r.tileOverlap = valueOfRow(kOverlaps, tileOverlap);
    r.tileSpriteType = valueOfRow(kSpriteTypes, tileSpriteType);
    r.tileBlockStop = truthOf(tileBlockStop);
    r.tiltCounter = tiltCounter;
    ipc::putRecord(result, r);
}

void CSpriteDialog::DoDataExchange(std::vector<DialogBinding>& table)
{
    // The type list comes first, so that a failed integer check further down
    // never leaves the type member behind the list.
    table.push_back(bindList(IDC_SPRITE_TYPE, type));
    table.push_back(bindList(IDC_DIRECTION, direction));
    table.push_back(bindList(IDC_ACTIVE_TYPE, activationMode));
    table.push_back(bindList(IDC_FLAG_ON_VALUE, activateValue));
    table.push_back(bindList(IDC_FLAG_OFF_VALUE, deactivateValue));
    table.push_back(bindList(IDC_SPRING_UP, springUp));
    table.push_back(bindList(IDC_DEFORM_UP, deformUp));
    table.push_back(bindList(IDC_BLOCK_SWITCH_ON_VALUE, blockSwitchOnValue));
    table.push_back(bindList(IDC_BLOCK_RESET_VALUE, blockResetValue));
    table.push_back(bindList(IDC_BLOCK_SWITCH_TYPE, blockSwitchMode));
    table.push_back(bindList(IDC_BLOCK_HIT_TYPE, blockHitMode));
    table.push_back(bindList(IDC_TILE_SWITCH_ON_VALUE, tileSwitchOnValue));
    table.push_back(bindList(IDC_TILE_RESET_VALUE, tileResetValue));
    table.push_back(bindList(IDC_TILE_SWITCH_TYPE, tileSwitchMode));
    table.push_back(bindList(IDC_TILE_OVERLAP, tileOverlap));
    table.push_back(bindList(IDC_TILE_SPRITE_TYPE, tileSpriteType));
    table.push_back(bindList(IDC_TILE_BLOCK_STOP, tileBlockStop));

    table.push_back(bindText(IDC_ANI_FILE, graphicsName));
    table.push_back(bindInt(IDC_ID, id));
    table.push_back(bindInt(IDC_X, x));
    table.push_back(bindInt(IDC_Y, y));
    table.push_back(bindInt(IDC_FLAG_ON, activateFlag));
    table.push_back(bindInt(IDC_FLAG_OFF, deactivateFlag));
    table.push_back(bindInt(IDC_DEST_X, destXOrWidth));
    table.push_back(bindInt(IDC_DEST_Y, destYOrHeight));
    table.push_back(bindInt(IDC_TILT_COUNTER, tiltCounter));
    table.push_back(bindInt(IDC_BLOCK_SWITCH_ON, blockSwitchOnFlag));
    table.push_back(bindInt(IDC_BLOCK_RESET, blockResetFlag));
    table.push_back(bindInt(IDC_TILE_SWITCH_ON, tileSwitchOnFlag));
    table.push_back(bindInt(IDC_TILE_RESET, tileResetFlag));
}

bool CSpriteDialog::OnInitDialog()
{
    // After the base setup, UpdateData(true) reads the controls into the members before
    // showOptionsForType picks the option set from the type row.
    CDialog::OnInitDialog();
    SetWindowText(title);
    UpdateData(true);
    showOptionsForType();
    return true;
}

void CSpriteDialog::showOptionsForType()
{
    DialogModel& m = model();
    // Enabling follows typeSelectable on every call, so a type change leaves a locked type list
    // locked.
    m.setEnabled(IDC_SPRITE_TYPE, typeSelectable);
    for (int control : optionControls())
        m.setVisible(control, false);

    auto show = [&m](std::initializer_list<int> ids) {
        for (int control : ids)
            m.setVisible(control, true);
    };
    // Tilt blocks, orba tilts and teleports share the Dest X/Y rows: sizeRows relabels them and
    // writes the same text into both edits, replacing whatever the edits showed.
    auto sizeRows = [&](const char* labelX, const char* labelY, const char* value) {
        m.setText(IDC_DEST_X_LABEL, labelX);
        m.setText(IDC_DEST_Y_LABEL, labelY);
        m.setText(IDC_DEST_X, value);
        m.setText(IDC_DEST_Y, value);
        show({IDC_DEST_X_LABEL, IDC_DEST_Y_LABEL, IDC_DEST_X, IDC_DEST_Y});
    };

    // The selected row becomes a SpriteType through kSpriteTypes; types without a case, such as
    // Hero or Prop, show no option controls at all.
    switch (static_cast<SpriteType>(valueOfRow(kSpriteTypes, type))) {
    case SpriteType::SPRING: show({IDC_SPRING_UP_LABEL, IDC_SPRING_UP}); break;
    case SpriteType::TILTBLOCK:
    // Tilt blocks and orba tilts read these rows as a size: the labels become Width and Height and
    // both edits show "2".
    case SpriteType::ORBATILT: sizeRows("Width", "Height", "2"); break;
    case SpriteType::SWITCHBLOCK:
        show({IDC_BLOCK_SWITCH_ON_LABEL, IDC_BLOCK_RESET_LABEL, IDC_BLOCK_SWITCH_TYPE_LABEL, IDC_BLOCK_HIT_TYPE_LABEL,
              IDC_BLOCK_SWITCH_ON, IDC_BLOCK_RESET, IDC_BLOCK_SWITCH_ON_VALUE, IDC_BLOCK_RESET_VALUE,
              IDC_BLOCK_SWITCH_TYPE, IDC_BLOCK_HIT_TYPE});
        break;
    case SpriteType::TILT: show({IDC_TILT_COUNTER_LABEL, IDC_TILT_COUNTER}); break;
    case SpriteType::SWITCHTILE:
        show({IDC_TILE_SWITCH_ON_LABEL, IDC_TILE_RESET_LABEL, IDC_TILE_SWITCH_TYPE_LABEL, IDC_TILE_OVERLAP_LABEL,
              IDC_TILE_SPRITE_TYPE_LABEL, IDC_TILE_BLOCK_STOP_LABEL, IDC_TILE_SWITCH_ON, IDC_TILE_RESET,
              IDC_TILE_SWITCH_ON_VALUE, IDC_TILE_RESET_VALUE, IDC_TILE_SWITCH_TYPE, IDC_TILE_OVERLAP,
              IDC_TILE_SPRITE_TYPE, IDC_TILE_BLOCK_STOP});
        break;
    // Teleports read the same rows as a destination and both edits show "-1".
    case SpriteType::TELEPORT: sizeRows("Dest X", "Dest Y", "-1"); break;
    case SpriteType::DEFORM: show({IDC_DEFORM_UP_LABEL, IDC_DEFORM_UP}); break;
    default: break;
    }
}

void CSpriteDialog::OnCommand(int control, DialogEvent event)
{
    // Only a selection change of the type list and a click on the browse button are handled; every
    // other control and event is ignored.
    if (control == IDC_SPRITE_TYPE && event == DialogEvent::SelectionChanged)
        OnSelchangeSpriteType();
    else if (control == IDC_BROWSE_ANI && event == DialogEvent::Clicked)
        OnBrowseAniFile();
}

void CSpriteDialog::OnSelchangeSpriteType()
{
    // An edit that fails its integer check keeps the old type, so the edit
    // stays visible for the user to put right.
    int previous = type;
    if (!UpdateData(true)) {
        type = previous;
        // The list is set back to the old row as well, because the control still shows the row the
        // user just picked.
        model().setSelection(IDC_SPRITE_TYPE, type);
        return;
    }
    // A new sprite whose animation is still the one offered for the type it
    // had (or none) takes the animation shipped for its new type.
    if (typeSelectable &&
        (graphicsName.empty() || graphicsName == ipc::shippedAnimationOf(valueOfRow(kSpriteTypes, previous)))) {
        // E.g. a new sprite switched from Spring to Hole, with Spring's animation still in the
        // edit, gets Hole's animation; a name the user typed differently is kept.
        graphicsName = ipc::shippedAnimationOf(valueOfRow(kSpriteTypes, type));
        model().setText(IDC_ANI_FILE, graphicsName);
    }
    // Runs after the members are updated so the option set follows the new type.
    showOptionsForType();
}

void CSpriteDialog::OnOK()
{
    // A refused integer edit or a refused animation name keeps the form open; only a name that
    // acceptFormName accepts against MAX_PICTURE_NAME ends the form with IDOK.
    if (!UpdateData(true))
        return;
    if (!acceptFormName(*this, IDC_ANI_FILE, ANI_LABEL, graphicsName, ipc::MAX_PICTURE_NAME))
        return;
    EndDialog(IDOK);
}

void CSpriteDialog::OnBrowseAniFile()
{
    // Writing the members back after a failed check would undo what the user
    // typed into the later controls: the browse waits until the edit is right.
    if (!UpdateData(true))
        return;
    // When pickDataFileName returns true, UpdateData(false) puts the members, graphicsName
    // included, back into the controls.
    if (pickDataFileName(*this, IDC_ANI_FILE, ANI_LABEL, ANI_FILTER, ipc::MAX_PICTURE_NAME, graphicsName))
        UpdateData(false);
}
