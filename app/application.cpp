/*
 * Builds the program from its options and the platform's pieces, then runs the status window until
 * it closes. RunFSUIPCtoVesk parses the arguments and switches the log on or off. It makes the
 * window, socket layer, transport and address source, wraps them in the refresher and the bridge
 * parts, and passes them all to InitInstance, whose modal run lasts as long as the program.
 */
#include "app/application.h"

#include "app/bridge_options.h"
#include "app/status_dialog.h"
#include "fsuipc/session_globals.h"
#include "log/log_message.h"
#include "platform/descriptor_limit.h"
#include "platform/steady_clock.h"

bool CFSUIPCtoVeskApp::InitInstance(StatusWindow& window, SocketApi& sockets,
                                    IpcTransport& transport, AddressRefresher& addresses,
                                    BridgeParts& parts) {
    // Clears the session globals; the dialog sets them again at start-up.
    g_fsuipc = nullptr;
    g_fsuipcOpen = false;
    CFSUIPCtoVeskDlg dialog(window, sockets, transport, addresses, parts);
    window.RunModal(dialog);
    return false;
}

int RunFSUIPCtoVesk(const std::vector<std::string>& arguments, bool ignoreCase) {
    std::string problem;
    const std::optional<BridgeOptions> options =
        ParseBridgeOptions(arguments, ignoreCase, &problem);
    if (!options) {
        ShowStartProblem(problem);
        // Exit code 2 is for an unknown argument, and nothing has been created yet.
        return 2;
    }
    g_logEnabled.store(options->log);

    const std::unique_ptr<StatusWindow> window = MakeSystemStatusWindow();
    const std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    const std::unique_ptr<IpcTransport> transport = MakeSystemIpcTransport();
    const std::unique_ptr<NetworkAddresses> systemAddresses = MakeSystemNetworkAddresses();
    AddressRefresher addresses(*systemAddresses, SystemClock());
    // Every client's connection is a descriptor, and so is the simulator link: the limit
    // on sessions keeps enough back that idle clients never keep the simulator away.
    SystemBridgeParts parts(*sockets, SystemClock(), SessionLimit(RaiseDescriptorLimit()));
    CFSUIPCtoVeskApp application;
    application.InitInstance(*window, *sockets, *transport, addresses, parts);
    return 0;
}
