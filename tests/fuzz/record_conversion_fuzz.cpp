// Every field group converting arbitrary raw values: NaNs, infinities, huge and
// negative words, texts without a NUL. No undefined behaviour, no hang.
#include <algorithm>
#include <cstring>

#include "simdata/field_groups.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    RawValues raw{};
    std::memcpy(&raw, data, std::min(size, sizeof raw));
    static SimDataRecord record = [] {
        SimDataRecord initial{};
        ResetFieldGroups(initial);
        return initial;
    }();
    ConvertFieldGroups(raw, 0, record);
    return 0;
}
