// Windows only: the command line as WinMain's caller gives it, split into arguments.
#include "platform/program_arguments.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

// name labels the instance through CaseName. arguments leaves out the program name.
struct SplitCase {
    const char* name;
    std::wstring commandLine;
    std::vector<std::string> arguments;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsAsTheSystemDoes) {
    EXPECT_EQ(SplitCommandLine(GetParam().commandLine), GetParam().arguments);
}

// Quotes are stripped, case is kept, and runs of spaces make no empty argument, but "" gives one.
// Non-ASCII text comes back as UTF-8, so ö becomes C3 B6.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"NameOnly", L"FSUIPCtoVesk.exe", {}},
        SplitCase{"QuotedName", L"\"C:\\Program Files\\FSUIPCtoVesk.exe\" --log", {"--log"}},
        SplitCase{"QuotedOption", L"FSUIPCtoVesk.exe \"--log\"", {"--log"}},
        SplitCase{"OtherCase", L"FSUIPCtoVesk.exe --LOG", {"--LOG"}},
        SplitCase{"Twice", L"FSUIPCtoVesk.exe --log  --log", {"--log", "--log"}},
        SplitCase{"SpaceInsideQuotes", L"FSUIPCtoVesk.exe \"--log extra\"", {"--log extra"}},
        SplitCase{"EmptyQuotes", L"FSUIPCtoVesk.exe \"\"", {""}},
        SplitCase{"NotAscii", L"FSUIPCtoVesk.exe --l\u00f6g", {"--l\xc3\xb6g"}}),
    CaseName());

}  // namespace
