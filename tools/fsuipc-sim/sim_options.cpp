#include "tools/fsuipc-sim/sim_options.h"

#include <cmath>
#include <cstdlib>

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
            const char* text = i + 1 < arguments.size() ? arguments[++i].c_str() : "";
            char* end = nullptr;
            const double speed = std::strtod(text, &end);
            if (end == text || *end != '\0' || !std::isfinite(speed) || speed <= 0.0 || speed > 1000.0) {
                parsed.error = "--speed needs a number above 0, at most 1000";
                return parsed;
            }
            parsed.options.speed = speed;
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
        if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
            parsed.error = argument + " needs a value";
            return parsed;
        }
        *value = arguments[++i];
    }
    if (parsed.options.replayPath.empty() && (parsed.options.loop || speedGiven)) {
        parsed.error = "--loop and --speed go with --replay";
    }
    return parsed;
}
