/*
 * Renders one SimDataRecord as a fixed multi-line text panel covering time and names, position,
 * attitude, speeds, engines, fuel, autopilot settings and modes, and radios. Printed wraps
 * snprintf into a std::string. Angle turns a signed angle into hemisphere, whole degrees and
 * decimal minutes. OnOff shows a flag as its label or as a dash. Each line is built on its own
 * from values read through Get() and View().
 */
#include "tools/vesk-client/record_panel.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

// snprintf cuts the output at 255 characters and always terminates it, so the buffer cannot
// overflow.
std::string Printed(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// 52.3 as N52°18.00', -4.5 as W004°30.00' (ASCII: the degree sign left out).
std::string Angle(double degrees, char positive, char negative, int width) {
    // The hemisphere comes from the sign; the absolute value is then split into whole degrees and
    // minutes. For -4.5 with width 3 this gives W, 004 and 0.5 * 60 = 30.00, printed "W004
    // 30.00'".
    const char hemisphere = degrees < 0 ? negative : positive;
    degrees = std::fabs(degrees);
    const double whole = std::floor(degrees);
    return Printed("%c%0*.0f %05.2f'", hemisphere, width, whole, (degrees - whole) * 60.0);
}

const char* OnOff(std::uint8_t flag, const char* on) {
    return flag != 0 ? on : "-";
}

}  // namespace

std::string FormatRecordPanel(const SimDataRecord& r) {
    // The record holds UTC seconds; if gmtime returns null, utc stays zeroed and the clock shows
    // 00:00:00Z.
    const auto seconds = static_cast<std::time_t>(r.utcTimeSec.Get());
    std::tm utc{};
    if (const std::tm* converted = std::gmtime(&seconds)) utc = *converted;
    std::string panel;
    // Text fields are copied into std::string so that %s gets a null-terminated string.
    panel +=
        Printed("%s on %s   %02d:%02d:%02dZ\n", std::string(r.recordTag.View()).c_str(),
                std::string(r.simulatorName.View()).c_str(), utc.tm_hour, utc.tm_min, utc.tm_sec);
    panel += "Position   " + Angle(r.latitudeDeg.Get(), 'N', 'S', 2) + "  " +
             Angle(r.longitudeDeg.Get(), 'E', 'W', 3) +
             Printed("   altitude %.0f ft   vertical speed %+.0f fpm\n", r.altitudeMslFt.Get(),
                     r.verticalSpeedFpm.Get());
    panel += Printed(
        "Heading    %05.1f true  %05.1f magnetic   track %05.1f   pitch %+.1f  bank %+.1f\n",
        r.headingTrueDeg.Get(), r.headingMagneticDeg[0].Get(), r.groundTrackDeg.Get(),
        r.pitchDeg.Get(), r.bankDeg.Get());
    panel += Printed(
        "Speed      IAS %.0f kt  TAS %.0f kt  GS %.0f kt  Mach %.3f   wind %03.0f/%.0f kt  OAT "
        "%.1f C\n",
        r.indicatedAirspeedKt[0].Get(), r.trueAirspeedKt.Get(), r.groundSpeedKt.Get(),
        r.machNumber.Get(), r.windDirectionDeg.Get(), r.windSpeedKt.Get(), r.outsideAirTempC.Get());
    panel += "Engines    N1";
    // Every element of each engine array is printed, so the number of columns follows the array
    // sizes in the record.
    for (const LeF64& n1 : r.engineN1Pct) panel += Printed(" %5.1f", n1.Get());
    panel += "   EGT";
    for (const LeF64& egt : r.engineEgtC) panel += Printed(" %4.0f", egt.Get());
    panel += "   FF";
    for (const LeF64& flow : r.engineFuelFlowPph) panel += Printed(" %5.0f", flow.Get());
    panel += "\n";
    panel += Printed("Fuel       centre %.1f %%  left %.1f %%  right %.1f %%\n",
                     r.fuelLevelPct[0].Get(), r.fuelLevelPct[3].Get(), r.fuelLevelPct[4].Get());
    // A nonzero flag prints its label and zero prints "-": "AP - FD" means AP engaged, A/T not
    // armed and FD active.
    panel += Printed(
        "Autopilot  %s %s %s   heading %03.0f  altitude %.0f  V/S %+.0f  speed %.0f  Mach %.2f\n",
        OnOff(r.apEngaged, "AP"), OnOff(r.atArmed, "A/T"), OnOff(r.fdActive[0], "FD"),
        r.apSelHeadingDeg.Get(), r.apSelAltitudeFt.Get(), r.apSelVertSpeedFpm.Get(),
        r.apSelSpeedKt.Get(), r.apSelMach.Get());
    panel += Printed("Modes      %s %s %s %s %s %s %s %s\n", OnOff(r.apHdgMode[0], "HDG"),
                     OnOff(r.apAltMode[0], "ALT"), OnOff(r.apVsMode[0], "V/S"),
                     OnOff(r.apSpeedMode[0], "SPD"), OnOff(r.apMachMode[0], "MACH"),
                     OnOff(r.apN1Mode[0], "N1"), OnOff(r.apNavMode[0], "NAV"),
                     OnOff(r.apGsMode[0], "G/S"));
    panel += Printed("Radios     COM1 %.2f  NAV1 %.2f %s  DME %.1f nm  ADF1 %.1f %s\n",
                     r.comFreqMhz[0].Get(), r.navFreqMhz[0].Get(),
                     std::string(r.navIdent[0].View()).c_str(), r.dmeDistanceNm[0].Get(),
                     r.adfFreqKhz[0].Get(), std::string(r.adfIdent[0].View()).c_str());
    return panel;
}
