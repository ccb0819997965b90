// The record's header: tag, simulator name and platform.
#include <array>
#include <string_view>

#include "simdata/field_groups.h"
#include "wire/vesk_protocol.h"

namespace {

// The simulator's name by its code; codes not listed leave the name as it was.
std::string_view SimulatorName(std::int16_t code) {
    static constexpr std::array<std::string_view, 11> kNames = {
        "", "FS98", "FS2000", "CFS2", "CFS1", "", "FS2002", "FS2004", "FSX", "ESP", "P3D"};
    if (code < 0 || static_cast<std::size_t>(code) >= kNames.size()) return {};
    return kNames[static_cast<std::size_t>(code)];
}

}  // namespace

void ResetHeaderFields(SimDataRecord& record) {
    record.recordTag.chars[0] = '\0';
    record.simulatorName.chars[0] = '\0';
    record.platformName.chars[0] = '\0';
}

void ConvertHeaderFields(const RawValues& raw, SimDataRecord& record) {
    record.recordTag.Write(vesk_tag::kSimData);
    record.platformName.Write("WIN32");
    const std::int16_t code = RawI16(raw.simulatorCode);
    const std::string_view name = SimulatorName(code);
    if (!name.empty()) record.simulatorName.Write(name);
}
