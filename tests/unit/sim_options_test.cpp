#include "tools/fsuipc-sim/sim_options.h"

#include <gtest/gtest.h>

namespace {

TEST(SimOptionsTest, EveryOptionTakesEffect) {
    const ParsedSimOptions parsed = ParseSimOptions(
        {"--static", "--image", "a.img", "--log-writes", "w.log", "--class", "FS98MAIN", "--stamp"});
    ASSERT_EQ(parsed.error, "");
    EXPECT_TRUE(parsed.options.staticMode);
    EXPECT_TRUE(parsed.options.stamp);
    EXPECT_EQ(parsed.options.imagePath, "a.img");
    EXPECT_EQ(parsed.options.writeLogPath, "w.log");
    EXPECT_EQ(parsed.options.className, "FS98MAIN");
}

TEST(SimOptionsTest, DefaultsServeUipcmainWithTheFlightModel) {
    const ParsedSimOptions parsed = ParseSimOptions({});
    EXPECT_EQ(parsed.error, "");
    EXPECT_FALSE(parsed.options.staticMode);
    EXPECT_FALSE(parsed.options.stamp);
    EXPECT_EQ(parsed.options.className, "UIPCMAIN");
}

TEST(SimOptionsTest, MistakesAreNamed) {
    EXPECT_EQ(ParseSimOptions({"--fly"}).error, "unknown option --fly");
    EXPECT_EQ(ParseSimOptions({"--image"}).error, "--image needs a value");
    EXPECT_EQ(ParseSimOptions({"--class", ""}).error, "--class needs a value");
}

}  // namespace
