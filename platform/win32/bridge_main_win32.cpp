// FSUIPCtoVesk.exe: a Windows desktop program whose only window is the status dialog.
#include <windows.h>

#include "app/application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return RunFSUIPCtoVesk(); }
