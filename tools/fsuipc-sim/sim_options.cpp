#include "tools/fsuipc-sim/sim_options.h"

ParsedSimOptions ParseSimOptions(const std::vector<std::string>& arguments) {
    ParsedSimOptions parsed;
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
    return parsed;
}
