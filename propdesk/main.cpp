// Propdesk: shows one form for the level editor and hands back the answer.
#include "platform/dialog_fltk.h"
#include "propdesk/propdesk_app.h"

#include <csignal>
#include <sys/prctl.h>

int main(int argc, char** argv)
{
    // A Propdesk whose game has ended has nobody to answer: the kernel ends
    // it with its parent (the game sets this up before Propdesk starts as
    // well, so that not even a game that dies at once leaves one behind).
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    platform::useFltkDialogServices();
    theApp.commandLine = propdeskCommandLine(argc, argv);
    if (theApp.InitApplication())
        theApp.InitInstance();
    return 0;
}
