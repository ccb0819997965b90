#include "autopilot/write_back.h"

#include <cstdint>

#include "autopilot/mcp_state.h"
#include "autopilot/rounding.h"
#include "fsuipc/cfsuipc.h"
#include "fsuipc/session_globals.h"
#include "wire/little_endian.h"
#include "wire/units.h"

namespace {

// One run's writes, with what the run remembers between them.
class WriteBackRun {
public:
    explicit WriteBackRun(CFSUIPC& session) : m_session(session) {}

    bool AnythingQueued() const { return m_anythingQueued; }

    void QueueFlaggedItems(const McpWriteRecord& w, std::uint32_t flags) {
        const auto set = [flags](int bit) { return ((flags >> bit) & 1u) != 0; };
        if (set(kMcpApMaster)) Write32(0x07BC, w.apMaster);
        if (set(kMcpAtArm)) Write32(0x0810, w.atArm);
        if (set(kMcpFdOn)) Write16(0x2EE0, w.fdOn);
        if (set(kMcpSpeedHold)) Write32(0x07DC, w.speedHold);
        if (set(kMcpN1Hold)) Write32(0x07F4, w.n1Hold);
        if (set(kMcpMachHold)) Write32(0x07E4, w.machHold);
        if (set(kMcpAltHold)) {
            Write32(0x07D0, w.altHold);
            m_altitudeHold = w.altHold;
        }
        if (set(kMcpVsHold)) Write32(0x07EC, w.vsHold);
        if (set(kMcpHdgHold)) Write32(0x07C8, w.hdgHold);
        if (set(kMcpNavHold)) Write32(0x07C4, w.navHold);
        if (set(kMcpAppHold)) {
            Write32(0x07FC, w.appHold);
            Write32(0x0800, w.appHold);
        }
        if (set(kMcpSpeedKt)) Write16(0x07E2, Low16(RoundForFsuipc(w.speedKt.Get())));
        if (set(kMcpN1Pct)) Write16(0x07FA, Low16(RoundForFsuipc(w.n1Pct.Get() / 100.0 * 16384.0)));
        if (set(kMcpMach)) Write32(0x07E8, RoundForFsuipc(w.mach.Get() * 65536.0));
        if (set(kMcpAltitudeFt)) {
            m_writtenAltitude = AltitudeWord(HundredsOfFeet(w.altitudeFt.Get()));
            Write32(0x07D4, m_writtenAltitude);
        }
        if (set(kMcpVertSpeedFpm)) {
            m_writtenVerticalSpeed = VerticalSpeedWord(w.vertSpeedFpm.Get());
            Write16(0x07F2, m_writtenVerticalSpeed);
        }
        if (set(kMcpHeadingDeg)) Write16(0x07CC, HeadingWord(w.headingDeg.Get()));
        if (set(kMcpCourseDeg)) Write16(0x0C4E, Low16(RoundForFsuipc(w.courseDeg.Get())));
    }

    void QueueOneShotCommands(const McpWriteRecord& w) {
        // Exactly -1.0 means none; a NaN is not -1.0, so it counts as present.
        if (const double v = w.cmdAltitudeFt.Get(); v != -1.0) {
            if (m_altitudeHold != 1) Write32(0x07D0, 1);
            const std::int32_t wanted = HundredsOfFeet(v);
            const double writtenFeet = static_cast<double>(m_writtenAltitude) / 65536.0 * units::kFeetPerMetre;
            const std::int32_t written = HundredsOfFeet(writtenFeet);
            if (wanted != written) Write32(0x07D4, AltitudeWord(wanted));
        }
        if (const double v = w.cmdVertSpeedFpm.Get(); v != -1.0) {
            const std::uint16_t speed = VerticalSpeedWord(v);
            if (speed != m_writtenVerticalSpeed) Write16(0x07F2, speed);
        }
        // Below 0 means none; a NaN is not 0 or greater, so it counts as none.
        if (const double v = w.cmdSpeed.Get(); v >= 0.0) {
            if (v > 0.0 && v < 2.0) {
                Write32(0x07E4, 1);
                Write32(0x07E8, RoundForFsuipc(v * 65536.0));
            } else {
                Write32(0x07DC, 1);
                Write16(0x07E2, Low16(RoundForFsuipc(v)));
            }
        }
        if (const double v = w.cmdHeadingDeg.Get(); v >= 0.0) {
            Write32(0x07C8, 1);
            Write16(0x07CC, HeadingWord(v));
        }
    }

private:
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
        const auto hundreds = static_cast<std::int16_t>(Low16(RoundSingleForFsuipc(ToSingle(feetPerMinute) / 100.0f)));
        return Low16(static_cast<std::int32_t>(hundreds) * 100);
    }

    // 65536 = 360 degrees.
    static std::uint16_t HeadingWord(double degrees) {
        return Low16(RoundForFsuipc(degrees * 65536.0 / 360.0));
    }

    void Write32(std::uint32_t offset, std::int32_t value) {
        std::uint8_t bytes[4];
        le::Store32(bytes, static_cast<std::uint32_t>(value));
        m_session.Write(offset, 4, bytes);
        m_anythingQueued = true;
    }

    void Write16(std::uint32_t offset, std::uint16_t value) {
        std::uint8_t bytes[2];
        le::Store16(bytes, value);
        m_session.Write(offset, 2, bytes);
        m_anythingQueued = true;
    }

    CFSUIPC& m_session;
    std::int32_t m_writtenAltitude = 0;
    std::uint16_t m_writtenVerticalSpeed = 0;
    std::uint8_t m_altitudeHold = 0;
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
