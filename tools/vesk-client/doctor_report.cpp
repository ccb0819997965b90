/*
 * Builds the doctor's report and prints it in two forms: an aligned checklist for people and a
 * single JSON object for scripts. The Figure helpers store each measured value as ready JSON text,
 * and AllPassed decides the closing verdict. Both formatters walk report.checks in order and read
 * each check's verdict, summary and advice. Figures appear only in the JSON form, listed by name;
 * the text form shows them only through the summary.
 */
#include "tools/vesk-client/doctor_report.h"

#include <algorithm>
#include <cstdio>

#include "tools/vesk-client/json_text.h"

// The value is kept already in JSON form, so FormatDoctorJson can splice it in without knowing its
// type; a NaN or infinite value becomes null through JsonNumber.
Figure NumberFigure(std::string name, double value) {
    return {std::move(name), JsonNumber(value)};
}

Figure TextFigure(std::string name, std::string_view value) {
    return {std::move(name), JsonQuoted(value)};
}

Figure FlagFigure(std::string name, bool value) {
    return {std::move(name), value ? "true" : "false"};
}

// An empty check list counts as passed, because all_of over no elements is true; a kNotRun check
// counts as not passed.
bool DoctorReport::AllPassed() const {
    return std::all_of(checks.begin(), checks.end(),
                       [](const CheckResult& check) { return check.verdict == Verdict::kPassed; });
}

// Uses printf's %.*f, so rounding follows the C library: Fixed(20.06, 1) gives "20.1".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

namespace {

// The fallback after the switch covers a value outside the three enumerators.
const char* VerdictWord(Verdict verdict) {
    switch (verdict) {
        case Verdict::kPassed:
            return "passed";
        case Verdict::kFailed:
            return "failed";
        case Verdict::kNotRun:
            return "not run";
    }
    return "?";
}

// The checklist's first column: short, and a failure stands out.
const char* VerdictMark(Verdict verdict) {
    switch (verdict) {
        case Verdict::kPassed:
            return "ok  ";
        case Verdict::kFailed:
            return "FAIL";
        case Verdict::kNotRun:
            return "--  ";
    }
    return "?   ";
}

// Pads to `width` but always adds at least one space, so a long name never runs into the summary:
// Padded("connection", 11) adds one space, and a 16-character name also gets one.
std::string Padded(const std::string& text, std::size_t width) {
    return text + std::string(width > text.size() ? width - text.size() : 1, ' ');
}

}  // namespace

std::string FormatDoctorText(const DoctorReport& report) {
    std::string text = "vesk-client doctor: the bridge at " + report.target + ", port " +
                       std::to_string(report.port) + "\n";
    for (const CheckResult& check : report.checks) {
        // Each line is the 4-character mark, two spaces, the 11-wide name, then the summary; a
        // not-run check has no finding, so it gets a fixed reason instead.
        text += std::string(VerdictMark(check.verdict)) + "  " + Padded(check.name, 11) +
                (check.verdict == Verdict::kNotRun ? "not run: an earlier check failed"
                                                   : check.summary) +
                "\n";
        // Each piece of advice gets its own indented line below its check.
        for (const std::string& advice : check.advice)
            text += "                   what to do: " + advice + "\n";
    }
    text += report.AllPassed() ? "Every check passed.\n"
                               : "A check failed: its line says what to do.\n";
    return text;
}

std::string FormatDoctorJson(const DoctorReport& report) {
    std::string json =
        "{\"target\": " + JsonQuoted(report.target) + ", \"port\": " + std::to_string(report.port) +
        ", \"passed\": " + (report.AllPassed() ? "true" : "false") + ", \"checks\": [";
    // The separator has no comma at first and becomes ",\n  " after the first check, so commas
    // fall only between checks; an empty list gives "checks": [].
    const char* separator = "\n  ";
    for (const CheckResult& check : report.checks) {
        json += separator;
        separator = ",\n  ";
        json += "{\"name\": " + JsonQuoted(check.name) + ", \"verdict\": \"" +
                VerdictWord(check.verdict) + "\", \"summary\": " + JsonQuoted(check.summary) +
                ", \"figures\": {";
        for (std::size_t i = 0; i < check.figures.size(); ++i) {
            // Figure values are inserted raw because they already hold JSON text; only the names
            // are quoted here.
            json += (i > 0 ? ", " : "") + JsonQuoted(check.figures[i].name) + ": " +
                    check.figures[i].json;
        }
        json += "}, \"advice\": [";
        for (std::size_t i = 0; i < check.advice.size(); ++i) {
            json += (i > 0 ? ", " : "") + JsonQuoted(check.advice[i]);
        }
        json += "]}";
    }
    return json + "]}\n";
}
