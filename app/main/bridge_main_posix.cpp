// FSUIPCtoVesk on Linux: the bridge with its status shown in the terminal.
#include "app/application.h"
#include "platform/stop_signal.h"

int main(int argc, char** argv) {
    InstallStopSignalHandlers();
    return RunFSUIPCtoVesk({argv + 1, argv + argc}, false);
}
