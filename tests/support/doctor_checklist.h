// vesk-client doctor's output read back by tests: which check failed, and what a check's
// line says. The figures stay in the output, which the tests print.
#pragma once

#include <string>

// The name of the check marked FAIL; "" when every check is marked ok. When the list is
// not as the doctor makes it (its six checks in order: passes, at most one failure, then
// checks not run), a text that says so, which no check's name equals.
std::string FailedCheck(const std::string& checklist);
// The same from `--json` output.
std::string FailedCheckInJson(const std::string& json);

// The line of check `name` with its advice lines; "" when there is none.
std::string CheckLines(const std::string& checklist, const std::string& name);
