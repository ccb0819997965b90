// The bridge's command line. Its one option, `--log`, switches the diagnostic log on.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct BridgeOptions {
    bool log = false;  // write the diagnostic log
};

// Reads the arguments that follow the program's name. `ignoreCase`: options match in
// any case, as on Windows. Success: the options (an option given twice counts once).
// Failure: nothing, and the message for the user in *error.
std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& arguments,
                                                bool ignoreCase, std::string* error);
