/*
 * Runs ParseBridgeOptions over a table of argument lists, each with a case-folding switch and the
 * expected outcome. Accepted lists must set log as expected. A refused list must produce an error
 * that quotes its first argument other than "--log" and also names "--log" and FSXtoVesk.log. The
 * table shows that a repeated --log is accepted and that letter case is ignored only when
 * ignoreCase is set; single-dash, slash, valued, spaced and empty forms are refused even then.
 */
#include "app/bridge_options.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

struct OptionsCase {
    const char* name;
    std::vector<std::string> arguments;
    // Passed as ParseBridgeOptions's case flag: "--LOG" is accepted with it, and "--Log" is
    // refused without it.
    bool ignoreCase;
    bool accepted;
    bool log;
};

class BridgeOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(BridgeOptionsTest, ReadsTheLogOptionAndRefusesAnythingElse) {
    std::string error;
    const auto options = ParseBridgeOptions(GetParam().arguments, GetParam().ignoreCase, &error);
    ASSERT_EQ(options.has_value(), GetParam().accepted) << error;
    if (options) {
        EXPECT_EQ(options->log, GetParam().log);
        return;
    }
    // The message names the argument it refuses and the one option there is.
    std::string refused;
    // The first argument that is not exactly "--log" is the one the message must quote; for the
    // "Empty" case that is "", so the message must hold two quote marks in a row.
    for (const std::string& argument : GetParam().arguments) {
        if (argument != "--log") {
            refused = argument;
            break;
        }
    }
    EXPECT_NE(error.find("\"" + refused + "\""), std::string::npos) << error;
    EXPECT_NE(error.find("--log"), std::string::npos) << error;
    EXPECT_NE(error.find("FSXtoVesk.log"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BridgeOptionsTest,
    ::testing::Values(OptionsCase{"None", {}, false, true, false},
                      OptionsCase{"Log", {"--log"}, false, true, true},
                      OptionsCase{"LogTwice", {"--log", "--log"}, false, true, true},
                      OptionsCase{"OtherCaseOnWindows", {"--LOG"}, true, true, true},
                      OptionsCase{"OtherCaseOnLinux", {"--Log"}, false, false, false},
                      OptionsCase{"SingleDash", {"-log"}, true, false, false},
                      OptionsCase{"SlashOption", {"/log"}, true, false, false},
                      OptionsCase{"WithAValue", {"--log=yes"}, false, false, false},
                      OptionsCase{"UnknownAfterLog", {"--log", "--quiet"}, false, false, false},
                      OptionsCase{"Empty", {""}, false, false, false},
                      OptionsCase{"WithASpace", {"--log "}, true, false, false}),
    CaseName());

}  // namespace
