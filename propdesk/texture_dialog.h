#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog.h"

#include <string>
#include <vector>

// The texture form ("-tx"): id, position, offset, layer, type and tile counts,
// and the ordered list of pieces, edited through one row of entry fields.
class CTextureDialog : public platform::CDialog {
public:
    enum : int {
        IDC_ID = 1043,
        IDC_BASE_X = 1001,
        IDC_BASE_Y = 1002,
        IDC_OFFSET_X = 1006,
        IDC_OFFSET_Y = 1007,
        IDC_LAYER = 1016,
        IDC_TEXTURE_TYPE = 1053,
        IDC_TILES_X = 1017,
        IDC_TILES_Y = 1018,
        IDC_PIECE_LIST = 1047,
        IDC_PIECE_ADD = 1048,
        IDC_PIECE_DELETE = 1049,
        IDC_PIECE_MODIFY = 1052,
        IDC_PIECE_UP = 1050,
        IDC_PIECE_DOWN = 1051,
        IDC_PIECE_X = 1008,
        IDC_PIECE_Y = 1009,
        IDC_PIECE_NAME = 1019,
        IDC_PIECE_FLIP = 1011,
    };

    CTextureDialog();
    static const platform::DialogTemplate& dialogTemplate132();

    void loadFromPacket(const ipc::IpcPacket& request);
    void storeToPacket(ipc::IpcPacket& result) const;

    // The row of piece `index` (counted from 0) in the piece list.
    static std::string pieceRow(int index, const ipc::TexturePieceRecord& piece);

    bool idEditable = false;
    std::string title;
    std::vector<ipc::TexturePieceRecord> pieces;

    // Control members.
    int idEdit = IDC_ID;
    int pieceList = IDC_PIECE_LIST;

    // Exchange values.
    int flip = -1;        // list row of the entry fields' flip (-1: none)
    int textureType = -1; // list row of the texture type (-1: none)
    std::string pieceName;
    int pieceX = 0;
    int pieceY = 0;
    int id = 0;
    int layer = 0;
    int offsetX = 0;
    int offsetY = 0;
    int tilesX = 0;
    int tilesY = 0;
    int baseX = 0;
    int baseY = 0;

    void fillBitmapList();
    void updateIdEditState();

protected:
    bool OnInitDialog() override;
    void OnCommand(int control, platform::DialogEvent event) override;
    void DoDataExchange(std::vector<platform::DialogBinding>& table) override;

    void OnBitmapAdd();
    void OnBitmapDelete();
    void OnBitmapModify();
    void OnBitmapMoveUp();
    void OnBitmapMoveDown();
    void OnSelchangeBitmapList();

private:
    ipc::TexturePieceRecord entryPiece() const;
};
