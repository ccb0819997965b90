// The offset-image parser on arbitrary text.
#include <string_view>

#include "tools/fsuipc-sim/offset_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const OffsetImage image =
        ParseOffsetImage(std::string_view(reinterpret_cast<const char*>(data), size), 0x10000);
    // Traps on any parsed line that has no bytes or that runs past the 0x10000 limit passed to the
    // parser.
    for (const OffsetImageLine& line : image.lines) {
        if (line.offset + line.bytes.size() > 0x10000 || line.bytes.empty()) __builtin_trap();
    }
    return 0;
}
