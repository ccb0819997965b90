// The flying substitute through the bridge: over a few seconds the record's position,
// heading and engines change consistently, and the aircraft obeys autopilot commands.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "autopilot/check_value.h"
#include "platform/socket_api.h"
#include "tests/support/programs.h"
#include "tools/vesk-client/autopilot_fields.h"
#include "tools/vesk-client/vesk_connection.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTimeoutMs = 10000;

// Converts degrees for std::cos, which takes radians, so longitude can be scaled by the cosine of
// latitude.
double Radians(double degrees) {
    return degrees * kPi / 180.0;
}

// The shortest signed turn from `from` to `to`.
double TurnBetween(double from, double to) {
    // Adding 540 keeps fmod's argument non-negative for headings in 0..360, and subtracting 180
    // moves the result into -180..180, positive for a right turn; e.g. from 350 to 10: 10 - 350 +
    // 540 is 200, fmod leaves 200, less 180 gives +20 rather than -340.
    double turn = std::fmod(to - from + 540.0, 360.0) - 180.0;
    return turn;
}

// Each test gets its own bridge and substitute and one client already connected; teardown closes
// the client before stopping the bridge and releases the socket layer last.
class FlightTest : public ::testing::Test {
  protected:
    void SetUp() override {
        int error = 0;
        ASSERT_TRUE(sockets->Startup(&error));
        // No options, unlike the --static runs elsewhere, so the record changes between fetches.
        running = StartBridgeWithSim({});
        ASSERT_TRUE(running.bridge);
        ASSERT_TRUE(client.Connect(kLoopbackAddress, kListenPort, kTimeoutMs));
    }
    void TearDown() override {
        client.Close();
        if (running.bridge) {
            EXPECT_EQ(StopBridge(*running.bridge), 0);
        }
        sockets->Cleanup();
    }

    // A failed fetch is a non-fatal failure that yields a default record, so the test goes on and
    // its later checks fail against default values.
    SimDataRecord Fetch() {
        auto record = client.FetchRecord(kTimeoutMs);
        EXPECT_TRUE(record);
        return record.value_or(SimDataRecord{});
    }

    SimDataRecord FetchAfter(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        return Fetch();
    }

    // Starts from the idle record so only the named fields change; each assignment is a name=value
    // text for SetMcpField, and the check value covers the same bytes that are sent. An ASSERT
    // here ends only this helper, not the test.
    void Command(const std::vector<std::string>& assignments) {
        McpRecord record = IdleMcpRecord();
        for (const std::string& assignment : assignments)
            ASSERT_TRUE(SetMcpField(assignment, &record));
        ASSERT_TRUE(client.SendMcpRecord(McpBytes(record), McpCheckValue(McpBytes(record))));
    }

    IsolatedIpc ipc;
    std::unique_ptr<SocketApi> sockets = MakeSystemSocketApi();
    BridgeWithSim running;
    // Declared after sockets, so *sockets already exists when this member is constructed.
    VeskConnection client{*sockets};
};

TEST_F(FlightTest, PositionMovesAlongTheTrackAtTheGroundSpeed) {
    const SimDataRecord start = Fetch();
    const SimDataRecord end = FetchAfter(5.0);
    // Elapsed time comes from the record's own clock, so the sleep's slack stays out of the
    // distance check.
    const double seconds = end.utcTimeSec.Get() - start.utcTimeSec.Get();
    ASSERT_GE(seconds, 4.0);
    ASSERT_LE(seconds, 7.0);

    // A degree of latitude is 60 nautical miles; a degree of longitude shrinks with the cosine of
    // latitude, e.g. 30 nm at 60 degrees.
    const double northNm = (end.latitudeDeg.Get() - start.latitudeDeg.Get()) * 60.0;
    const double eastNm = (end.longitudeDeg.Get() - start.longitudeDeg.Get()) * 60.0 *
                          std::cos(Radians(start.latitudeDeg.Get()));
    const double movedNm = std::sqrt(northNm * northNm + eastNm * eastNm);
    const double groundSpeedKt = (start.groundSpeedKt.Get() + end.groundSpeedKt.Get()) / 2.0;
    // The clock has whole seconds, hence the loose bound.
    EXPECT_NEAR(movedNm, groundSpeedKt * seconds / 3600.0, groundSpeedKt * 1.2 / 3600.0);
    // atan2(east, north) gives the bearing clockwise from north in -180..180; adding 360 and
    // taking fmod maps it to 0..360, e.g. due east gives 90.
    const double movedToward = std::fmod(std::atan2(eastNm, northNm) * 180.0 / kPi + 360.0, 360.0);
    // TurnBetween makes 359 and 1 two degrees apart instead of 358.
    EXPECT_NEAR(TurnBetween(start.groundTrackDeg.Get(), movedToward), 0.0, 3.0);

    EXPECT_NEAR(end.headingTrueDeg.Get(), start.headingTrueDeg.Get(), 0.5);  // straight on
    EXPECT_NEAR(end.altitudeMslFt.Get(), 10000.0, 20.0);
    EXPECT_GT(end.trueAirspeedKt.Get(), end.indicatedAirspeedKt[0].Get());  // thinner air
    EXPECT_GT(end.machNumber.Get(), 0.3);
    for (int engine = 0; engine < 4; ++engine) {
        EXPECT_GT(end.engineN1Pct[engine].Get(), 20.0);
        EXPECT_LT(end.engineN1Pct[engine].Get(), 100.0);
        EXPECT_GT(end.engineEgtC[engine].Get(), 300.0);
        EXPECT_GT(end.engineFuelFlowPph[engine].Get(), 0.0);
    }
    EXPECT_LT(end.fuelLevelPct[0].Get(), start.fuelLevelPct[0].Get());  // burning fuel
    EXPECT_EQ(end.apEngaged, 1);
    EXPECT_GT(end.comFreqMhz[0].Get(), 117.0);
    EXPECT_EQ(end.navIdent[0].View(), "SPY");
}

TEST_F(FlightTest, HeadingCommandTurnsTowardTheNewHeading) {
    const SimDataRecord start = Fetch();
    Command({"cmdHeadingDeg=180"});
    const SimDataRecord turning = FetchAfter(5.0);
    // A positive result is a turn to the right; about 15 degrees are expected after five seconds.
    const double turned = TurnBetween(start.headingTrueDeg.Get(), turning.headingTrueDeg.Get());
    EXPECT_GT(turned, 8.0);  // right, toward 180, at about 3 degrees a second
    EXPECT_LT(turned, 20.0);
    EXPECT_GT(turning.bankDeg.Get(), 5.0);  // right wing down in the turn
    EXPECT_EQ(turning.apSelHeadingDeg.Get(), 180.0);
    EXPECT_EQ(turning.apHdgMode[0], 1);
}

TEST_F(FlightTest, AltitudeCommandMakesItClimb) {
    const SimDataRecord start = Fetch();
    Command({"cmdAltitudeFt=12000", "vertSpeedFpm=2000"});
    const SimDataRecord climbing = FetchAfter(5.0);
    // At the commanded 2000 fpm five seconds would give about 167 ft; the check asks only for 30.
    EXPECT_GT(climbing.altitudeMslFt.Get(), start.altitudeMslFt.Get() + 30.0);
    EXPECT_GT(climbing.verticalSpeedFpm.Get(), 500.0);
    EXPECT_NEAR(climbing.apSelAltitudeFt.Get(), 12000.0, 1.0);
    EXPECT_EQ(climbing.apAltMode[0], 1);
    EXPECT_GT(climbing.pitchDeg.Get(), start.pitchDeg.Get());
}

}  // namespace
