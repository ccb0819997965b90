/*
 * Reads fsuipc-sim's arguments left to right into SimOptions and stops at the first mistake, with
 * the reason in error. Flags set a field. Each value option takes the next argument, and a later
 * repeat overwrites an earlier one.
 */
#include "tools/fsuipc-sim/sim_options.h"

#include "tools/common/hex_bytes.h"

ParsedSimOptions ParseSimOptions(const std::vector<std::string>& arguments) {
    ParsedSimOptions parsed;
    bool speedGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string* value = nullptr;
        if (argument == "--static") {
            parsed.options.staticMode = true;
            continue;
        }
        if (argument == "--stamp") {
            parsed.options.stamp = true;
            continue;
        }
        if (argument == "--loop") {
            parsed.options.loop = true;
            continue;
        }
        if (argument == "--speed") {
            // A missing value reaches the parser as an empty string instead of reading past the
            // end of the arguments.
            const std::optional<double> speed =
                ParsePositiveNumber(i + 1 < arguments.size() ? arguments[++i] : "", 1000.0);
            if (!speed) {
                parsed.error = "--speed needs a number above 0, at most 1000";
                return parsed;
            }
            parsed.options.speed = *speed;
            speedGiven = true;
            continue;
        }
        if (argument == "--replay") value = &parsed.options.replayPath;
        if (argument == "--image") value = &parsed.options.imagePath;
        if (argument == "--log-writes") value = &parsed.options.writeLogPath;
        if (argument == "--class") value = &parsed.options.className;
        if (value == nullptr) {
            parsed.error = "unknown option " + argument;
            return parsed;
        }
        // An empty next argument is refused in the same way as a missing one.
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            parsed.error = argument + " needs a value";
            return parsed;
        }
        *value = arguments[++i];
    }
    // This is checked after the loop, so --loop and --speed may come before --replay on the line;
    // the options are still returned alongside the error.
    if (parsed.options.replayPath.empty() && (parsed.options.loop || speedGiven)) {
        parsed.error = "--loop and --speed go with --replay";
    }
    return parsed;
}
