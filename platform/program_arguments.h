// The program's command-line arguments on Windows, where WinMain receives them as one
// string. (On Linux, main's argv holds them already.)
#pragma once

#include <string>
#include <vector>

// The arguments that follow the program's name, as UTF-8, split as the system splits a
// command line: spaces separate, double quotes group ("a b" is one argument).
std::vector<std::string> ProgramArguments();

// The same split of `commandLine`, which starts with the program's name.
std::vector<std::string> SplitCommandLine(const std::wstring& commandLine);
