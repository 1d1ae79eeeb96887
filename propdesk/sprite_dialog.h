#pragma once

#include "ipc/ipc_packet.h"
#include "platform/dialog.h"

#include <string>
#include <vector>

// The sprite form ("-sp"): the fields every sprite has at the top and, in the
// "Options" group, only the fields of the chosen sprite type.
class CSpriteDialog : public platform::CDialog {
public:
    enum : int {
        IDC_ID = 1043,
        IDC_X = 1001,
        IDC_Y = 1002,
        IDC_SPRITE_TYPE = 1010,
        IDC_ANI_FILE = 1005,
        IDC_BROWSE_ANI = 1045,
        IDC_DIRECTION = 1011,
        IDC_ACTIVE_TYPE = 1012,
        IDC_FLAG_ON = 1008,
        IDC_FLAG_ON_VALUE = 1013,
        IDC_FLAG_OFF = 1009,
        IDC_FLAG_OFF_VALUE = 1014,
        // the "Options" group
        IDC_SPRING_UP_LABEL = 1016,
        IDC_SPRING_UP = 1015,
        IDC_DEFORM_UP_LABEL = 1017,
        IDC_DEFORM_UP = 1018,
        IDC_DEST_X_LABEL = 1019,
        IDC_DEST_X = 1003,
        IDC_DEST_Y_LABEL = 1020,
        IDC_DEST_Y = 1006,
        IDC_TILT_COUNTER_LABEL = 1021,
        IDC_TILT_COUNTER = 1004,
        IDC_BLOCK_SWITCH_ON_LABEL = 1022,
        IDC_BLOCK_SWITCH_ON = 1024,
        IDC_BLOCK_SWITCH_ON_VALUE = 1025,
        IDC_BLOCK_RESET_LABEL = 1023,
        IDC_BLOCK_RESET = 1026,
        IDC_BLOCK_RESET_VALUE = 1027,
        IDC_BLOCK_SWITCH_TYPE_LABEL = 1028,
        IDC_BLOCK_SWITCH_TYPE = 1029,
        IDC_BLOCK_HIT_TYPE_LABEL = 1031,
        IDC_BLOCK_HIT_TYPE = 1030,
        IDC_TILE_SWITCH_ON_LABEL = 1032,
        IDC_TILE_SWITCH_ON = 1033,
        IDC_TILE_SWITCH_ON_VALUE = 1034,
        IDC_TILE_RESET_LABEL = 1035,
        IDC_TILE_RESET = 1036,
        IDC_TILE_RESET_VALUE = 1037,
        IDC_TILE_SWITCH_TYPE_LABEL = 1038,
        IDC_TILE_SWITCH_TYPE = 1039,
        IDC_TILE_OVERLAP_LABEL = 1040,
        IDC_TILE_OVERLAP = 1041,
        IDC_TILE_SPRITE_TYPE_LABEL = 1042,
        IDC_TILE_SPRITE_TYPE = 1046,
        IDC_TILE_BLOCK_STOP_LABEL = 1044,
        IDC_TILE_BLOCK_STOP = 1047,
    };

    // The 34 controls of the "Options" group.
    static const std::vector<int>& optionControls();
    static const char* const ANI_FILTER;

    CSpriteDialog();
    static const platform::DialogTemplate& dialogTemplate130();

    void loadFromPacket(const ipc::IpcPacket& request);
    void storeToPacket(ipc::IpcPacket& result) const;

    bool typeSelectable = false;
    std::string title;

    // Control members: the type list and the option controls.
    int typeList = IDC_SPRITE_TYPE;

    // List rows (-1: nothing selected); an enumeration's row stands for the
    // value its label is keyed by. T/F lists: 0 "T", 1 "F".
    int type = -1;
    int direction = -1;
    int activationMode = -1;
    int activateValue = -1;
    int deactivateValue = -1;
    int springUp = -1;
    int deformUp = -1;
    int blockSwitchOnValue = -1;
    int blockResetValue = -1;
    int blockSwitchMode = -1;
    int blockHitMode = -1;
    int tileSwitchOnValue = -1;
    int tileResetValue = -1;
    int tileSwitchMode = -1;
    int tileOverlap = -1;
    int tileSpriteType = -1;
    int tileBlockStop = -1;

    // Edit values.
    std::string graphicsName;
    int id = 0;
    int x = 0;
    int y = 0;
    int activateFlag = 0;
    int deactivateFlag = 0;
    int destXOrWidth = 0;
    int destYOrHeight = 0;
    int tiltCounter = 0;
    int blockSwitchOnFlag = 0;
    int blockResetFlag = 0;
    int tileSwitchOnFlag = 0;
    int tileResetFlag = 0;

    // Shows the option controls of the selected type, hides the others.
    void showOptionsForType();

protected:
    bool OnInitDialog() override;
    // Refuses an animation name that could not be used; otherwise OK as usual.
    void OnOK() override;
    void OnCommand(int control, platform::DialogEvent event) override;
    void DoDataExchange(std::vector<platform::DialogBinding>& table) override;

    void OnSelchangeSpriteType();
    void OnBrowseAniFile();
};
