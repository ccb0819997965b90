// Windows only: the version of the built FSUIPCtoVesk.exe, as Windows reads it (the
// file's properties, installers), is the project's version.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "testing/programs.h"

namespace {

// The fixed part of the resource holds four numbers: "1.0.0" is 1.0.0.0.
std::string FourNumbers(const std::string& version) {
    std::string result = version;
    for (auto dots = std::count(version.begin(), version.end(), '.'); dots < 3; ++dots) {
        result += ".0";
    }
    return result;
}

std::string FourNumbers(DWORD high, DWORD low) {
    return std::to_string(HIWORD(high)) + "." + std::to_string(LOWORD(high)) + "." +
           std::to_string(HIWORD(low)) + "." + std::to_string(LOWORD(low));
}

TEST(VersionResourceTest, IsTheProjectsVersion) {
    const std::string path = ProgramPath("FSUIPCtoVesk");
    DWORD ignored = 0;
    // A size of 0 means no version resource could be read, and GetLastError gives the reason.
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
    ASSERT_NE(size, 0u) << path << " has no version resource (error " << GetLastError() << ")";
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, info.data()));

    void* value = nullptr;
    UINT length = 0;
    // The root path "\\" yields the VS_FIXEDFILEINFO block that holds the numeric versions.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\", &value, &length));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);

    // The texts are in the block of the resource's first language and code page.
    ASSERT_TRUE(VerQueryValueA(info.data(), "\\VarFileInfo\\Translation", &value, &length));
    // Each translation entry is two WORDs, language then code page, so one whole entry must be
    // present before both are read.
    ASSERT_GE(length, 2 * sizeof(WORD));
    const auto* translation = static_cast<const WORD*>(value);
    char block[40];
    // Each WORD becomes four hex digits, which name that language's string table.
    std::snprintf(block, sizeof block, "\\StringFileInfo\\%04x%04x\\", translation[0],
                  translation[1]);
    const auto text = [&](const std::string& name) {
        // A missing string gives "(none)", so the expectation fails and shows it; every query
        // overwrites value and length.
        if (!VerQueryValueA(info.data(), (block + name).c_str(), &value, &length))
            return std::string("(none)");
        return std::string(static_cast<const char*>(value));
    };

    const struct {
        const char* what;
        std::string actual;
        std::string expected;
    } cases[] = {
        {"fixed file version", FourNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS),
         FourNumbers(FSV_PROJECT_VERSION)},
        {"fixed product version", FourNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS),
         FourNumbers(FSV_PROJECT_VERSION)},
        {"FileVersion text", text("FileVersion"), FSV_PROJECT_VERSION},
        {"ProductVersion text", text("ProductVersion"), FSV_PROJECT_VERSION},
    };
    // Each case is checked under its own label, so one run reports every mismatch.
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
}

}  // namespace
