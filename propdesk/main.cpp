// Propdesk: shows one form for the level editor and hands back the answer.
#include "platform/dialog_fltk.h"
#include "propdesk/propdesk_app.h"

int main(int argc, char** argv)
{
    platform::useFltkDialogServices();
    theApp.commandLine = propdeskCommandLine(argc, argv);
    if (theApp.InitApplication())
        theApp.InitInstance();
    return 0;
}
