#pragma once

#include "platform/dialog.h"

// The program's about box, opened from the file-name prompt's system menu.
class CAboutDialog : public platform::CDialog {
public:
    CAboutDialog();
    static const platform::DialogTemplate& dialogTemplate100();
};
