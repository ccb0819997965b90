// FSUIPCtoVesk.exe: a Windows desktop program whose only window is the status dialog.
#include <windows.h>

#include "app/application.h"
#include "platform/program_arguments.h"

// Options match in any case, as Windows programs' options do.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    return RunFSUIPCtoVesk(ProgramArguments(), true);
}
