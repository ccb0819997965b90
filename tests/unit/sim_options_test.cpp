/*
 * Checks ParseSimOptions against tables of argument lists and single calls. Each replay row gives
 * the exact error ("" for success) and the replayPath, loop and speed that the parse leaves
 * behind. A refused row therefore also pins how far the parse got before it stopped. The other
 * tests check that each remaining option is applied, that an empty list gives the defaults, and
 * that a mistake is reported under the option's own name.
 */
#include "tools/fsuipc-sim/sim_options.h"

#include <gtest/gtest.h>

namespace {

// One row: the arguments as passed, the exact error text, and the options expected afterwards,
// including when the parse is refused.
struct ReplayCase {
    std::vector<std::string> arguments;
    std::string error;
    std::string replayPath;
    bool loop;
    double speed;
};

TEST(SimOptionsTest, ReplayLoopAndSpeed) {
    // The rows using this show that 1000 and 1e-3 pass while 0, -1 and 1000.5 do not, so the range
    // is above 0 and at most 1000. A missing or empty value, trailing text ("2x"), words, nan and
    // inf are refused the same way.
    const std::string kBadSpeed = "--speed needs a number above 0, at most 1000";
    // "--speed 1" is refused although 1 is the default speed, so the check is on whether the
    // option was given, not on its value; the value is still stored (speed 2.0 in the row above).
    const std::string kNoReplay = "--loop and --speed go with --replay";
    const ReplayCase cases[] = {
        {{"--replay", "f.fsvcap"}, "", "f.fsvcap", false, 1.0},
        {{"--replay", "f.fsvcap", "--loop", "--speed", "2.5"}, "", "f.fsvcap", true, 2.5},
        {{"--speed", "0.25", "--loop", "--replay", "f"}, "", "f", true, 0.25},
        {{"--replay", "f", "--speed", "1000"}, "", "f", false, 1000.0},
        {{"--replay", "f", "--speed", "1e-3"}, "", "f", false, 0.001},
        {{"--replay"}, "--replay needs a value", "", false, 1.0},
        {{"--replay", ""}, "--replay needs a value", "", false, 1.0},
        {{"--loop"}, kNoReplay, "", true, 1.0},
        {{"--speed", "2"}, kNoReplay, "", false, 2.0},
        {{"--speed", "1"}, kNoReplay, "", false, 1.0},
        {{"--replay", "f", "--speed"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", ""}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "0"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "-1"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "1000.5"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "2x"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "fast"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "nan"}, kBadSpeed, "f", false, 1.0},
        {{"--replay", "f", "--speed", "inf"}, kBadSpeed, "f", false, 1.0},
        // The value is taken even when it looks like an option.
        {{"--speed", "--loop"}, kBadSpeed, "", false, 1.0},
    };
    for (const ReplayCase& c : cases) {
        std::string line;
        // Joins the arguments with a leading space each, so a failing row's trace shows its
        // command line.
        for (const std::string& argument : c.arguments) line += " " + argument;
        SCOPED_TRACE(line);
        const ParsedSimOptions parsed = ParseSimOptions(c.arguments);
        EXPECT_EQ(parsed.error, c.error);
        EXPECT_EQ(parsed.options.replayPath, c.replayPath);
        EXPECT_EQ(parsed.options.loop, c.loop);
        // Exact equality holds because "1e-3" and the literal 0.001 round to the same double.
        EXPECT_EQ(parsed.options.speed, c.speed);
    }
}

// Each option once: --static and --stamp are bare flags, and the other three take the value that
// follows them.
TEST(SimOptionsTest, EveryOptionTakesEffect) {
    const ParsedSimOptions parsed = ParseSimOptions({"--static", "--image", "a.img", "--log-writes",
                                                     "w.log", "--class", "FS98MAIN", "--stamp"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.staticMode);
    EXPECT_TRUE(parsed.options.stamp);
    EXPECT_EQ(parsed.options.imagePath, "a.img");
    EXPECT_EQ(parsed.options.writeLogPath, "w.log");
    EXPECT_EQ(parsed.options.className, "FS98MAIN");
}

TEST(SimOptionsTest, DefaultsServeUipcmainWithTheFlightModel) {
    // An empty argument list is not an error; the class name then defaults to UIPCMAIN.
    const ParsedSimOptions parsed = ParseSimOptions({});
    EXPECT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.staticMode);
    EXPECT_FALSE(parsed.options.stamp);
    EXPECT_EQ(parsed.options.className, "UIPCMAIN");
}

TEST(SimOptionsTest, MistakesAreNamed) {
    // An unknown option is named as typed, and a missing or empty value is reported under the
    // option that needed it.
    EXPECT_EQ(ParseSimOptions({"--fly"}).error, "unknown option --fly");
    EXPECT_EQ(ParseSimOptions({"--image"}).error, "--image needs a value");
    EXPECT_EQ(ParseSimOptions({"--class", ""}).error, "--class needs a value");
}

}  // namespace
