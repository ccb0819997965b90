/*
 * Drives the flight model in fixed steps against a simulator core and reads the result back as a
 * sim data record, so each check sees what a client of the core would see. One test starts the
 * model and checks that it holds an autopilot cruise, moves east and burns fuel. The other writes
 * new heading and altitude targets into the core's offsets as a client would, then checks the
 * turn, the climb and their capture.
 */
#include "tools/fsuipc-sim/flight_model.h"

#include <gtest/gtest.h>

#include "tests/support/substitute_record.h"
#include "wire/little_endian.h"

namespace {

void Fly(FlightModel& model, SimCore& core, double seconds) {
    // Steps of 0.05 s are taken while the summed time is below seconds, so a duration that is not
    // a multiple of 0.05 is rounded up to a further whole step.
    for (double flown = 0; flown < seconds; flown += 0.05) model.Step(core, 0.05);
}

void Write(SimCore& core, std::uint32_t offset, std::uint32_t value, std::size_t size) {
    std::uint8_t bytes[4];
    // The value is stored little-endian in four bytes and only the first size bytes are sent, so a
    // size of 2 writes its low 16 bits, the way a client writes a two-byte offset.
    le::Store32(bytes, value);
    core.WriteAsClient(offset, std::span<const std::uint8_t>(bytes, size));
}

TEST(FlightModelTest, CruisesUnderAutopilotAndFlies) {
    SimCore core;
    FlightModel model;
    model.Start(core);
    const SimDataRecord start = RecordOfSubstitute(core);
    EXPECT_EQ(start.apEngaged, 1);
    EXPECT_EQ(start.apHdgMode[0], 1);
    EXPECT_NEAR(start.altitudeMslFt.Get(), 10000.0, 0.01);
    EXPECT_NEAR(start.headingTrueDeg.Get(), 90.0, 0.01);
    Fly(model, core, 60.0);
    const SimDataRecord later = RecordOfSubstitute(core);
    // A minute east at about 250 knots: some 4 nm, a little south of east with the wind.
    const double eastNm = (later.longitudeDeg.Get() - start.longitudeDeg.Get()) * 60.0 * 0.61;
    EXPECT_GT(eastNm, 3.5);
    EXPECT_LT(eastNm, 6.0);
    // Cruise is held within a foot of the starting 10000 ft after the minute.
    EXPECT_NEAR(later.altitudeMslFt.Get(), 10000.0, 1.0);
    EXPECT_LT(later.fuelLevelPct[0].Get(), start.fuelLevelPct[0].Get());
}

TEST(FlightModelTest, TurnsAndClimbsAsTheAutopilotIsTold) {
    SimCore core;
    FlightModel model;
    model.Start(core);
    Write(core, 0x07CC, 0x8000, 2);  // heading 180
    // The target goes in as metres scaled by 65536: 12000 ft / 3.28084 is about 3657.6 m, times
    // 65536 is about 239.7 million, truncated by the cast.
    Write(core, 0x07D4, static_cast<std::uint32_t>(12000.0 / 3.28084 * 65536.0), 4);
    Fly(model, core, 10.0);
    SimDataRecord record = RecordOfSubstitute(core);
    // From the starting 90 degrees, ten seconds at 3 degrees a second gives 120, still short of
    // the target.
    EXPECT_NEAR(record.headingTrueDeg.Get(), 120.0, 1.5);  // 3 degrees a second
    EXPECT_GT(record.bankDeg.Get(), 10.0);
    EXPECT_GT(record.verticalSpeedFpm.Get(), 1000.0);
    EXPECT_GT(record.altitudeMslFt.Get(), 10100.0);
    Fly(model, core, 120.0);
    record = RecordOfSubstitute(core);
    EXPECT_NEAR(record.headingTrueDeg.Get(), 179.0, 0.1);   // the variation is 1 degree west
    EXPECT_NEAR(record.altitudeMslFt.Get(), 12000.0, 5.0);  // captured
    EXPECT_NEAR(record.verticalSpeedFpm.Get(), 0.0, 30.0);
}

}  // namespace
