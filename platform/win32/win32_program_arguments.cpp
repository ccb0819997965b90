/*
 * Turns the process's wide command line into UTF-8 arguments, splitting it with the shell's rules
 * and dropping the program name.
 */
#include <windows.h>

#include <shellapi.h>

#include "platform/program_arguments.h"

namespace {

std::string Utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating NUL, so 1 is an empty string and 0 is a failed conversion;
    // both give "".
    if (size <= 1) return {};
    std::string converted(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, converted.data(), size, nullptr, nullptr);
    converted.pop_back();  // the terminating NUL
    return converted;
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::wstring& commandLine) {
    int count = 0;
    LPWSTR* split = CommandLineToArgvW(commandLine.c_str(), &count);
    if (split == nullptr) return {};
    std::vector<std::string> arguments;
    // Starting at 1 skips argv[0], the program itself.
    for (int i = 1; i < count; ++i) arguments.push_back(Utf8(split[i]));
    LocalFree(split);
    return arguments;
}

std::vector<std::string> ProgramArguments() {
    return SplitCommandLine(GetCommandLineW());
}
