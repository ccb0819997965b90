// What vesk-client doctor found: one result a check, printed as a checklist for people or
// as one JSON object for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class Verdict { kPassed, kFailed, kNotRun };

// A measured or found value, for --json: its name and its value as JSON.
struct Figure {
    std::string name;
    std::string json;
};

Figure NumberFigure(std::string name, double value);
Figure TextFigure(std::string name, std::string_view value);
Figure FlagFigure(std::string name, bool value);

struct CheckResult {
    std::string name;  // "address", "connection", ...
    Verdict verdict = Verdict::kNotRun;
    std::string summary;  // what was found, with its figures, in one line
    std::vector<Figure> figures;
    std::vector<std::string> advice;  // for a problem: what to do
};

struct DoctorReport {
    std::string target;  // the bridge's address (or name) as shown
    std::uint16_t port = 0;
    std::vector<CheckResult> checks;

    bool AllPassed() const;
};

// `value` with `decimals` digits after the point: "20.1".
std::string Fixed(double value, int decimals);

std::string FormatDoctorText(const DoctorReport& report);
std::string FormatDoctorJson(const DoctorReport& report);
