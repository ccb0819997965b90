// From FSUIPC offsets to the client: an offset image loaded into fsuipc-sim, the bridge
// polling it, and the record fetched with vesk-client, a field of every group checked to
// the bit (vesk-client prints each double in its shortest exact form). Values changed
// through fsuipc-tool then show on a later poll.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/programs.h"

namespace {

// Adjacent string literals join into one image: each non-comment line sets one offset to the bytes
// given, and the '#' lines name what each group sets.
constexpr const char* kImage =
    "# header: simulator code 7 (FS2004)\n"
    "0x3308 0700DEFA\n"
    "# position: heading 90 degrees, track components 3 and 4, latitude 45\n"
    "0x0580 00000040\n"
    "0x3198 0000000000000840\n"
    "0x3190 0000000000001040\n"
    "0x0560 00000000AB4E4C00\n"
    "# instruments: altimeter 16210 / 16 hPa\n"
    "0x0330 523F\n"
    "# controls: nose gear down, centre tank half full; NAV1 on an ILS with glideslope\n"
    "0x0BEC FF3F0000\n"
    "0x0B74 00000019\n"
    "0x3300 4200\n"
    "0x0C4C 01\n"
    "# engines: N1 100 %, EGT 5891.67 Rankine, propeller scaler 2000.0\n"
    "0x0898 0040\n"
    "0x3B70 52B81E85AB03B740\n"
    "0x08C8 0000FA44\n"
    "# radios: COM1 123.45, NAV1 KJFK, DME 12.3\n"
    "0x034E 4523\n"
    "0x3000 4B4A464B0000\n"
    "0x0C29 31322E3300\n"
    "# autopilot: altitude 3048 m, heading hold on\n"
    "0x07D4 0000E80B\n"
    "0x07C8 01000000\n";

class RecordEndToEndTest : public ::testing::Test {
  protected:
    // Runs vesk-client as record with one --field per name and returns its standard output; a
    // non-zero exit is recorded, but the output is still returned.
    static std::string Fields(const std::vector<std::string>& names) {
        std::vector<std::string> arguments{"record"};
        for (const std::string& name : names) {
            arguments.push_back("--field");
            arguments.push_back(name);
        }
        const ChildResult result = RunClient(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.errorOutput;
        return result.output;
    }
    IsolatedIpc ipc;
};

TEST_F(RecordEndToEndTest, EveryGroupArrivesConvertedAndChangesShowOnALaterPoll) {
    const std::string image = ipc.Directory().File("flight.img");
    WriteTextFile(image, kImage);
    auto running = StartBridgeWithSim({"--static", "--image", image});
    ASSERT_TRUE(running.bridge);

    // Worked numbers from the image: 16210 / 16 is 1013.125 hPa; 5891.67 Rankine less 491.67 is
    // 5400, times 5/9 gives 3000 C; the track is the angle whose tangent is 3/4, 36.87 degrees.
    // Several two-element fields carry one value in both places, as altimeterSettingHpa and
    // dmeDistanceNm show, and elements the image leaves alone read 0 or an empty string.
    EXPECT_EQ(Fields({"simulatorName", "headingTrueDeg", "groundTrackDeg", "latitudeDeg",
                      "altimeterSettingHpa", "gearNoseDown", "fuelLevelPct", "glideslopeValid",
                      "engineN1Pct", "engineEgtC", "enginePropRpm", "comFreqMhz", "navIdent",
                      "ilsIdent", "dmeDistanceNm", "apSelAltitudeFt", "apHdgMode",
                      "glideslopeValidCopy", "tail2088"}),
              "simulatorName = \"FS2004\"\n"
              "headingTrueDeg = 90\n"
              "groundTrackDeg = 36.86989764584159\n"
              "latitudeDeg = 45\n"
              "altimeterSettingHpa = [1013.125, 1013.125]\n"
              "gearNoseDown = 1\n"
              "fuelLevelPct = [50, 0, 0, 0, 0, 0, 0, 0, 0]\n"
              "glideslopeValid = [1, 1]\n"
              "engineN1Pct = [100, 0, 0, 0]\n"
              "engineEgtC = [3000, 0, 0, 0]\n"
              "enginePropRpm = [500, 0, 0, 0]\n"
              "comFreqMhz = [123.45, 100]\n"
              "navIdent = [\"KJFK\", \"\"]\n"
              "ilsIdent = [\"KJFK\", \"\"]\n"
              "dmeDistanceNm = [12.3, 12.3]\n"
              "apSelAltitudeFt = 10000.00032\n"
              "apHdgMode = [1, 1]\n"
              "glideslopeValidCopy = [1, 1]\n"
              "tail2088 = 0\n");

    // Two more tool sessions change the heading and COM1 bytes while the bridge keeps polling.
    EXPECT_EQ(RunTool({"write", "0x0580", "00000080"}).exitCode, 0);
    EXPECT_EQ(RunTool({"write", "0x034E", "0018"}).exitCode, 0);
    const std::string expected = "headingTrueDeg = 180\ncomFreqMhz = [118, 100]\n";
    // Starts empty, so the loop fetches at least once; each pass is a fresh client run, repeated
    // until both fields show the new values or ten seconds have passed.
    std::string seen;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen != expected && std::chrono::steady_clock::now() < deadline) {
        seen = Fields({"headingTrueDeg", "comFreqMhz"});
    }
    // On timeout the failure shows the last output seen.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(StopBridge(*running.bridge), 0);
}

}  // namespace
