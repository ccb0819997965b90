/*
 * Parses the command line by comparing each argument with the one known option. The first argument
 * that does not match stops the parse with a message.
 */
#include "app/bridge_options.h"

#include <algorithm>
#include <cctype>

#include "log/log_message.h"

namespace {

bool SameOption(const std::string& argument, const std::string& option, bool ignoreCase) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    const auto lower = [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    // Sizes are compared first, since std::equal reads only as many characters of option as
    // argument has.
    return argument.size() == option.size() &&
           std::equal(argument.begin(), argument.end(), option.begin(),
                      [&](char a, char b) { return ignoreCase ? lower(a) == lower(b) : a == b; });
}

}  // namespace

std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& arguments,
                                                bool ignoreCase, std::string* error) {
    BridgeOptions options;
    for (const std::string& argument : arguments) {
        if (SameOption(argument, "--log", ignoreCase)) {
            options.log = true;
            continue;
        }
        *error = "FSUIPCtoVesk does not know the option \"" + argument +
                 "\".\nIts only option is --log, which writes the diagnostic log " + g_logFile +
                 " in the current folder.";
        return std::nullopt;
    }
    return options;
}
