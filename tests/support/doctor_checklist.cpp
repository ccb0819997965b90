/*
 * Reads vesk-client doctor output back. Matches turns both the text and the JSON form into (name,
 * verdict) pairs, with the JSON words mapped to the text's marks. Failed then checks those pairs
 * against the six names in order and the shape passes, one optional FAIL, then "--". CheckLines
 * separately cuts one check's line and its indented advice out of the text.
 */
#include "tests/support/doctor_checklist.h"

#include <regex>
#include <sstream>
#include <utility>
#include <vector>

namespace {

const std::vector<std::string> kChecks = {"address",   "connection", "answer",
                                          "simulator", "flow",       "fmc-data"};

// Each check's verdict, in the words of the checklist ("ok", "FAIL", "--").
std::string Failed(const std::vector<std::pair<std::string, std::string>>& verdicts) {
    std::vector<std::string> names;
    for (const auto& verdict : verdicts) names.push_back(verdict.first);
    // A wrong name, count or order returns a text in parentheses. No check name can equal it,
    // because names match only [a-z-]+.
    if (names != kChecks) return "(not the six checks in order)";
    std::string failed;
    bool stopped = false;
    for (const auto& [name, verdict] : verdicts) {
        // Before a FAIL each verdict must be "ok" or "FAIL"; after one, only "--" is allowed.
        // Example: ok, ok, FAIL, --, --, -- returns "answer"; a second FAIL at flow returns "(flow
        // is FAIL)".
        const std::string expected = stopped ? "--" : verdict == "FAIL" ? "FAIL" : "ok";
        if (verdict != expected) return "(" + name + " is " + verdict + ")";
        if (verdict == "FAIL") {
            failed = name;
            stopped = true;
        }
    }
    return failed;
}

// (name, verdict) for each match of `pattern`, whose groups `nameGroup` and
// `verdictGroup` hold them.
std::vector<std::pair<std::string, std::string>> Matches(const std::string& text,
                                                         const std::regex& pattern,
                                                         std::size_t nameGroup,
                                                         std::size_t verdictGroup) {
    std::vector<std::pair<std::string, std::string>> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
        found.emplace_back((*it)[nameGroup], (*it)[verdictGroup]);
    }
    return found;
}

}  // namespace

std::string FailedCheck(const std::string& checklist) {
    // The mark is group 1 and the name group 2. Only a mark at the text's start or right after a
    // newline counts.
    return Failed(Matches(checklist, std::regex("(?:^|\n)(ok|FAIL|--) +([a-z-]+) "), 2, 1));
}

std::string FailedCheckInJson(const std::string& json) {
    auto verdicts =
        Matches(json, std::regex("\\{\"name\": \"([a-z-]+)\", \"verdict\": \"([a-z ]+)\""), 1, 2);
    for (auto& verdict : verdicts) {
        const std::string word = verdict.second;
        // A word that is none of the three stays as it is, so Failed reports it in its "(name is
        // word)" text.
        verdict.second = word == "passed"    ? "ok"
                         : word == "failed"  ? "FAIL"
                         : word == "not run" ? "--"
                                             : word;
    }
    return Failed(verdicts);
}

std::string CheckLines(const std::string& checklist, const std::string& name) {
    std::istringstream lines(checklist);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        // Lines that begin with four spaces are advice lines belonging to the check above them.
        const bool advice = line.rfind("    ", 0) == 0;
        if (!found.empty() && !advice) break;
        const std::size_t at = line.find("  " + name + " ");
        // `at <= 4` requires the name right after the mark: "ok  address " finds it at 2 and "FAIL
        // address " at 4, while a mention later in some other line is ignored.
        if (!found.empty() || (!advice && at != std::string::npos && at <= 4)) found += line + "\n";
    }
    return found;
}
