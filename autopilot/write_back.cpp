#include "autopilot/write_back.h"

#include <array>
#include <bit>
#include <cstdint>

#include "autopilot/mcp_state.h"
#include "autopilot/rounding.h"
#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "wire/little_endian.h"
#include "wire/sim_offsets.h"
#include "wire/units.h"

namespace {

// The one-shot commands read back what the flagged writes put at an offset, by offset:
// that needs one flagged field per offset.
constexpr bool EachOffsetHasOneFlaggedField() {
    for (const McpFlaggedField& a : kMcpFieldsByBit) {
        for (const McpFlaggedField& b : kMcpFieldsByBit) {
            if (&a == &b) continue;
            for (const std::uint32_t offset : a.simOffsets.View()) {
                for (const std::uint32_t other : b.simOffsets.View()) {
                    if (offset == other) return false;
                }
            }
        }
    }
    return true;
}
static_assert(EachOffsetHasOneFlaggedField());

// One run's writes, with what the run remembers between them.
class WriteBackRun {
  public:
    explicit WriteBackRun(CFSUIPC& session) : m_session(session) {}

    bool AnythingQueued() const { return m_anythingQueued; }

    void QueueFlaggedItems(const McpWriteRecord& w, std::uint32_t flags) {
        for (const McpFlaggedField& field : kMcpFieldsByBit) {
            if (field.name.empty() || ((flags >> field.bit) & 1u) == 0) continue;
            const std::uint32_t value = LowBytes(SimValue(w, field), field.bytes);
            for (const std::uint32_t offset : field.simOffsets.View()) {
                Write(offset, field.bytes, value);
            }
            m_flaggedValue[static_cast<std::size_t>(field.bit)] = value;
        }
    }

    void QueueOneShotCommands(const McpWriteRecord& w) {
        // Exactly -1.0 means none; a NaN is not -1.0, so it counts as present.
        if (const double v = w.cmdAltitudeFt.Get(); v != -1.0) {
            if (FlaggedValueAt(sim_offset::kAltitudeHold) != 1u) {
                Write32(sim_offset::kAltitudeHold, 1);
            }
            const std::int32_t wanted = HundredsOfFeet(v);
            const auto writtenWord =
                static_cast<std::int32_t>(FlaggedValueAt(sim_offset::kApAltitude));
            const double writtenFeet =
                static_cast<double>(writtenWord) / 65536.0 * units::kFeetPerMetre;
            const std::int32_t written = HundredsOfFeet(writtenFeet);
            if (wanted != written) Write32(sim_offset::kApAltitude, AltitudeWord(wanted));
        }
        if (const double v = w.cmdVertSpeedFpm.Get(); v != -1.0) {
            const std::uint16_t speed = VerticalSpeedWord(v);
            if (std::uint32_t{speed} != FlaggedValueAt(sim_offset::kApVerticalSpeed)) {
                Write16(sim_offset::kApVerticalSpeed, speed);
            }
        }
        // Below 0 means none; a NaN is not 0 or greater, so it counts as none.
        if (const double v = w.cmdSpeed.Get(); v >= 0.0) {
            if (v > 0.0 && v < 2.0) {
                Write32(sim_offset::kMachHold, 1);
                Write32(sim_offset::kApMach, RoundForFsuipc(v * 65536.0));
            } else {
                Write32(sim_offset::kAirspeedHold, 1);
                Write16(sim_offset::kApSpeed, Low16(RoundForFsuipc(v)));
            }
        }
        if (const double v = w.cmdHeadingDeg.Get(); v >= 0.0) {
            Write32(sim_offset::kHeadingHold, 1);
            Write16(sim_offset::kApHeading, HeadingWord(v));
        }
    }

  private:
    // The simulator's value of a flagged field, before it is cut to the bytes written.
    static std::uint32_t SimValue(const McpWriteRecord& w, const McpFlaggedField& field) {
        const std::uint8_t* at = McpBytes(w).data() + field.recordOffset;
        if (field.conversion == McpConversion::kSwitch) return at[0];
        const double v = std::bit_cast<double>(le::Load64(at));
        switch (field.conversion) {
            case McpConversion::kSwitch:  // the byte, above
                break;
            case McpConversion::kWhole:
                return static_cast<std::uint32_t>(RoundForFsuipc(v));
            case McpConversion::kN1Percent:
                return static_cast<std::uint32_t>(RoundForFsuipc(v / 100.0 * 16384.0));
            case McpConversion::kMach:
                return static_cast<std::uint32_t>(RoundForFsuipc(v * 65536.0));
            case McpConversion::kAltitudeFeet:
                return static_cast<std::uint32_t>(AltitudeWord(HundredsOfFeet(v)));
            case McpConversion::kVerticalSpeed:
                return VerticalSpeedWord(v);
            case McpConversion::kHeading:
                return HeadingWord(v);
        }
        return 0;
    }

    // What this run's flagged writes put at `offset`, 0 when none wrote there.
    std::uint32_t FlaggedValueAt(std::uint32_t offset) const {
        for (const McpFlaggedField& field : kMcpFieldsByBit) {
            for (const std::uint32_t written : field.simOffsets.View()) {
                if (written == offset) return m_flaggedValue[static_cast<std::size_t>(field.bit)];
            }
        }
        return 0;
    }

    static std::uint32_t LowBytes(std::uint32_t value, std::uint32_t bytes) {
        return bytes >= 4 ? value : value & ((1u << (8 * bytes)) - 1u);
    }

    static std::uint16_t Low16(std::int32_t value) {
        return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
    }

    // R(x) x 100 in wrapping 32-bit arithmetic.
    static std::int32_t Times100(std::int32_t value) {
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) * 100u);
    }

    // Feet rounded to whole hundreds, in single precision: R(float(v) / 100) x 100.
    static std::int32_t HundredsOfFeet(double feet) {
        return Times100(RoundSingleForFsuipc(ToSingle(feet) / 100.0f));
    }

    // Metres x 65536 for an altitude in feet.
    static std::int32_t AltitudeWord(std::int32_t feet) {
        return RoundForFsuipc(static_cast<double>(feet) * units::kMetresPerFoot * 65536.0);
    }

    // Whole hundreds of feet per minute, as a signed 16-bit number times 100, low 16 bits.
    static std::uint16_t VerticalSpeedWord(double feetPerMinute) {
        const auto hundreds = static_cast<std::int16_t>(
            Low16(RoundSingleForFsuipc(ToSingle(feetPerMinute) / 100.0f)));
        return Low16(static_cast<std::int32_t>(hundreds) * 100);
    }

    // 65536 = 360 degrees.
    static std::uint16_t HeadingWord(double degrees) {
        return Low16(RoundForFsuipc(degrees * 65536.0 / 360.0));
    }

    // The value's low `bytes` bytes, little-endian.
    void Write(std::uint32_t offset, std::uint32_t bytes, std::uint32_t value) {
        std::uint8_t buffer[4];
        le::Store32(buffer, value);
        m_session.Write(offset, bytes, buffer);
        m_anythingQueued = true;
    }

    void Write32(std::uint32_t offset, std::int32_t value) {
        Write(offset, 4, static_cast<std::uint32_t>(value));
    }

    void Write16(std::uint32_t offset, std::uint16_t value) { Write(offset, 2, value); }

    CFSUIPC& m_session;
    // By change-flag bit: the value each flagged field wrote, 0 for those not written.
    std::array<std::uint32_t, 32> m_flaggedValue{};
    bool m_anythingQueued = false;
};

}  // namespace

bool WriteBackAutopilot() {
    if (!EnsureFsuipcOpen()) return false;

    // Held through the exchange: a record accepted meanwhile waits for the next run
    // instead of being half seen, or cleared unwritten.
    std::lock_guard<std::mutex> hold(g_mcpLock);
    WriteBackRun run(*g_fsuipc);
    run.QueueFlaggedItems(g_mcpWrite, g_mcpFlags.Get());
    run.QueueOneShotCommands(g_mcpWrite);
    if (run.AnythingQueued() && !ProcessOrCloseFsuipc()) return false;
    ResetMcpWrite();
    return true;
}
