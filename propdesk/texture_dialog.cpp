/*
 * Builds the texture form and edits the texture record's fields and its list of bitmap pieces.
 * loadFromPacket copies the record and its pieces into members and puts the first piece into the
 * entry fields (Rel X, Rel Y, Flip, Pic String); the list box shows one row per piece, built by
 * pieceRow. Add, Delete, Modify and the move buttons change the pieces vector and rebuild the
 * whole list, and choosing a row copies that piece into the entry fields. storeToPacket writes at
 * most MAX_TEXTURE_PIECES pieces back.
 */
#include "propdesk/texture_dialog.h"

#include "common/kinds.h"
#include "propdesk/enum_labels.h"
#include "propdesk/name_check.h"

#include <cstdio>
#include <utility>

using namespace platform;

namespace {

const EnumLabel<TextureType> kTextureTypes[] = {
    {TextureType::NORMAL, "Normal"}, {TextureType::TILED, "Tile"}, {TextureType::PRIORITY, "Priority"}};
// The Flip list says "None" for FlipMode::N, while the piece list's row says "NO FLIP", which
// comes from flipText.
const EnumLabel<FlipMode> kFlips[] = {
    {FlipMode::N, "None"}, {FlipMode::V, "V"}, {FlipMode::H, "H"}, {FlipMode::VH, "VH"}};

// A piece's flip in the piece list; null for a value that is no flip.
const char* flipText(std::int32_t flip)
{
    switch (static_cast<FlipMode>(flip)) {
    case FlipMode::N: return "NO FLIP";
    case FlipMode::V: return "V";
    case FlipMode::H: return "H";
    case FlipMode::VH: return "VH";
    }
    // A flip outside the four modes falls out of the switch here; pieceRow then prints the raw
    // number instead.
    return nullptr;
}

} // namespace

const DialogTemplate& CTextureDialog::dialogTemplate132()
{
    using K = DialogControlKind;
    static const DialogTemplate tpl{
        132,
        "Edit Texture",
        291,
        289,
        false,
        {
            {IDC_ID, K::Edit, "", 40, 7, 45, 14, "ID"},
            {IDC_LAYER, K::Edit, "", 125, 7, 35, 14, "Layer"},
            {IDC_TEXTURE_TYPE, K::DropList, "", 220, 7, 64, 14, "Texture Type", labelsOf(kTextureTypes)},
            {IDC_BASE_X, K::Edit, "", 40, 25, 45, 14, "Base X"},
            {IDC_BASE_Y, K::Edit, "", 125, 25, 45, 14, "Base Y"},
            {IDC_OFFSET_X, K::Edit, "", 200, 25, 30, 14, "Rel X"},
            {IDC_OFFSET_Y, K::Edit, "", 254, 25, 30, 14, "Rel Y"},
            {IDC_TILES_X, K::Edit, "", 40, 43, 45, 14, "Tile X"},
            {IDC_TILES_Y, K::Edit, "", 125, 43, 45, 14, "Tile Y"},
            {IDSTATIC, K::Group, "Bitmap List", 7, 62, 277, 184},
            {IDC_PIECE_LIST, K::ListBox, "", 14, 76, 200, 120},
            {IDC_PIECE_ADD, K::Button, "Add", 220, 76, 57, 14},
            {IDC_PIECE_DELETE, K::Button, "Delete", 220, 94, 57, 14},
            {IDC_PIECE_MODIFY, K::Button, "Modify", 220, 112, 57, 14},
            {IDC_PIECE_UP, K::Button, "Move UP", 220, 136, 57, 14},
            {IDC_PIECE_DOWN, K::Button, "Move DOWN", 220, 154, 57, 14},
            {IDC_PIECE_X, K::Edit, "", 40, 204, 40, 14, "Rel X"},
            {IDC_PIECE_Y, K::Edit, "", 110, 204, 40, 14, "Rel Y"},
            {IDC_PIECE_FLIP, K::DropList, "", 180, 204, 50, 14, "Flip", labelsOf(kFlips)},
            {IDC_PIECE_NAME, K::Edit, "", 60, 222, 217, 14, "Pic String"},
            {IDOK, K::DefaultButton, "OK", 178, 266, 50, 14},
            {IDCANCEL, K::Button, "Cancel", 234, 266, 50, 14},
        }};
    return tpl;
}

CTextureDialog::CTextureDialog() : CDialog(dialogTemplate132()) {}

std::string CTextureDialog::pieceRow(int index, const ipc::TexturePieceRecord& piece)
{
    char number[16];
    // Rows are numbered from 1 with at least two digits: index 0 gives "01" and index 11 gives
    // "12".
    std::snprintf(number, sizeof number, "%02d", index + 1);
    const char* flip = flipText(piece.flip);
    // E.g. piece 0 named "rock" at (4,-2) with no flip gives "01:  rock      (4,-2)    NO FLIP"; a
    // flip of 7 ends the row with "7".
    return std::string(number) + ":  " + ipc::readText(piece.name) + "      (" + std::to_string(piece.x) + "," +
           std::to_string(piece.y) + ")    " + (flip ? flip : std::to_string(piece.flip));
}

void CTextureDialog::loadFromPacket(const ipc::IpcPacket& request)
{
    ipc::TextureRecord r{};
    ipc::getRecord(request, r);
    title = ipc::readText(r.title);
    idEditable = r.idEditable != 0;
    id = r.id;
    baseX = r.baseX;
    baseY = r.baseY;
    offsetX = r.offsetX;
    offsetY = r.offsetY;
    layer = r.layer;
    tilesX = r.tilesX;
    tilesY = r.tilesY;
    textureType = rowOf(kTextureTypes, r.type);
    pieces.clear();
    // Names are copied through readText and writeText rather than as raw field bytes.
    for (int i = 0; i < ipc::pieceCountOf(r); ++i) {
        ipc::TexturePieceRecord piece{};
        piece.x = r.pieces[i].x;
        piece.y = r.pieces[i].y;
        ipc::writeText(piece.name, ipc::readText(r.pieces[i].name));
        piece.flip = r.pieces[i].flip;
        pieces.push_back(piece);
    }
    // The entry fields start with the first piece, matching row 0, which OnInitDialog selects.
    if (!pieces.empty()) {
        flip = rowOf(kFlips, pieces[0].flip);
        pieceName = ipc::readText(pieces[0].name);
        pieceX = pieces[0].x;
        pieceY = pieces[0].y;
    } else {
        flip = rowOf(kFlips, static_cast<std::int32_t>(FlipMode::N)); // a first piece starts without a flip
    }
}

void CTextureDialog::storeToPacket(ipc::IpcPacket& result) const
{
    ipc::TextureRecord r{};
    r.id = id;
    r.baseX = baseX;
    r.baseY = baseY;
    r.offsetX = offsetX;
    r.offsetY = offsetY;
    r.layer = layer;
    r.type = valueOfRow(kTextureTypes, textureType);
    r.tilesX = tilesX;
    r.tilesY = tilesY;
    // Pieces past MAX_TEXTURE_PIECES are not stored; with a cap of N, only the first N pieces
    // reach the result.
    r.pieceCount =
        static_cast<std::int32_t>(pieces.size() < ipc::MAX_TEXTURE_PIECES ? pieces.size() : ipc::MAX_TEXTURE_PIECES);
    for (int i = 0; i < r.pieceCount; ++i)
        r.pieces[i] = pieces[i];
    ipc::putRecord(result, r);
}

void CTextureDialog::DoDataExchange(std::vector<DialogBinding>& table)
{
    // The lists are bound first, then the text and integer edits, in the same order as the sprite
    // form.
    table.push_back(bindList(IDC_PIECE_FLIP, flip));
    table.push_back(bindList(IDC_TEXTURE_TYPE, textureType));
    table.push_back(bindText(IDC_PIECE_NAME, pieceName));
    table.push_back(bindInt(IDC_PIECE_X, pieceX));
    table.push_back(bindInt(IDC_PIECE_Y, pieceY));
    table.push_back(bindInt(IDC_ID, id));
    table.push_back(bindInt(IDC_LAYER, layer));
    table.push_back(bindInt(IDC_OFFSET_X, offsetX));
    table.push_back(bindInt(IDC_OFFSET_Y, offsetY));
    table.push_back(bindInt(IDC_TILES_X, tilesX));
    table.push_back(bindInt(IDC_TILES_Y, tilesY));
    table.push_back(bindInt(IDC_BASE_X, baseX));
    table.push_back(bindInt(IDC_BASE_Y, baseY));
}

bool CTextureDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(title);
    fillBitmapList();
    updateIdEditState();
    model().setFocus(IDC_PIECE_LIST);
    model().setSelection(IDC_PIECE_LIST, 0);
    // Returns false after placing the focus on the piece list itself.
    return false;
}

void CTextureDialog::fillBitmapList()
{
    std::vector<std::string> rows;
    for (size_t i = 0; i < pieces.size(); ++i)
        rows.push_back(pieceRow(static_cast<int>(i), pieces[i]));
    model().setItems(IDC_PIECE_LIST, rows);
    // At the record's limit Add is disabled, so that it never refuses silently.
    model().setEnabled(IDC_PIECE_ADD, pieces.size() < static_cast<size_t>(ipc::MAX_TEXTURE_PIECES));
}

// Only a nonzero idEditable from the request lets the ID be edited.
void CTextureDialog::updateIdEditState() { model().setEnabled(IDC_ID, idEditable); }

// Builds a piece from the entry fields; the Flip row becomes a FlipMode value through kFlips.
ipc::TexturePieceRecord CTextureDialog::entryPiece() const
{
    ipc::TexturePieceRecord piece{};
    piece.x = pieceX;
    piece.y = pieceY;
    ipc::writeText(piece.name, pieceName); // a longer name is cut to the field
    piece.flip = valueOfRow(kFlips, flip);
    return piece;
}

void CTextureDialog::OnCommand(int control, DialogEvent event)
{
    // Selection changes of any control other than the piece list, such as the Flip and type lists,
    // are ignored.
    if (event == DialogEvent::SelectionChanged) {
        if (control == IDC_PIECE_LIST)
            OnSelchangeBitmapList();
        return;
    }
    switch (control) {
    case IDC_PIECE_ADD: OnBitmapAdd(); break;
    case IDC_PIECE_DELETE: OnBitmapDelete(); break;
    case IDC_PIECE_MODIFY: OnBitmapModify(); break;
    case IDC_PIECE_UP: OnBitmapMoveUp(); break;
    case IDC_PIECE_DOWN: OnBitmapMoveDown(); break;
    default: break;
    }
}

// Every handler reads the controls first; when an edit fails its integer
// check the message has been shown and the handler does nothing more.

void CTextureDialog::OnBitmapAdd()
{
    if (!UpdateData(true))
        return;
    if (pieces.size() >= static_cast<size_t>(ipc::MAX_TEXTURE_PIECES))
        return; // the record holds no more
    if (!acceptFormName(*this, IDC_PIECE_NAME, "Pic String", pieceName, ipc::MAX_PICTURE_NAME))
        return;
    pieces.push_back(entryPiece());
    fillBitmapList();
    model().setFocus(IDC_PIECE_LIST);
    // The new piece goes at the end and its row is selected, so adding a fourth piece selects row
    // 3.
    model().setSelection(IDC_PIECE_LIST, static_cast<int>(pieces.size()) - 1);
}

void CTextureDialog::OnBitmapDelete()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_PIECE_LIST);
    // With no row selected (-1) nothing is erased, but the list is still rebuilt.
    if (r >= 0 && r < static_cast<int>(pieces.size()))
        pieces.erase(pieces.begin() + r);
    fillBitmapList();
}

void CTextureDialog::OnBitmapModify()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_PIECE_LIST);
    // With no valid row the name check is skipped and the list is only rebuilt; with a valid row a
    // refused name leaves that piece unchanged.
    if (r >= 0 && r < static_cast<int>(pieces.size()) &&
        !acceptFormName(*this, IDC_PIECE_NAME, "Pic String", pieceName, ipc::MAX_PICTURE_NAME))
        return;
    if (r >= 0 && r < static_cast<int>(pieces.size()))
        pieces[r] = entryPiece();
    fillBitmapList();
}

void CTextureDialog::OnBitmapMoveUp()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_PIECE_LIST);
    // Row 0 and no selection cannot move up; after a swap, the moved piece's new row is selected.
    if (r < 1 || r >= static_cast<int>(pieces.size()))
        return;
    std::swap(pieces[r], pieces[r - 1]);
    fillBitmapList();
    model().setSelection(IDC_PIECE_LIST, r - 1);
}

void CTextureDialog::OnBitmapMoveDown()
{
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_PIECE_LIST);
    // The last row and no selection cannot move down: with 3 pieces, row 2 gives 3 >= 3 and
    // returns.
    if (r < 0 || r + 1 >= static_cast<int>(pieces.size()))
        return;
    std::swap(pieces[r], pieces[r + 1]);
    fillBitmapList();
    model().setSelection(IDC_PIECE_LIST, r + 1);
}

void CTextureDialog::OnSelchangeBitmapList()
{
    // Reading first keeps values typed into the other edits from being overwritten by
    // UpdateData(false) below; changes to the entry fields reach a piece only through Add or
    // Modify.
    if (!UpdateData(true))
        return;
    int r = model().selection(IDC_PIECE_LIST);
    if (r < 0 || r >= static_cast<int>(pieces.size()))
        return;
    flip = rowOf(kFlips, pieces[r].flip);
    pieceName = ipc::readText(pieces[r].name);
    pieceX = pieces[r].x;
    pieceY = pieces[r].y;
    UpdateData(false);
}
