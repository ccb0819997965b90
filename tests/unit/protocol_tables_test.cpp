// The protocol guide's tables against the bridge's own code: the simulator data record's
// and the autopilot record's fields (offset, name, type, flag bit) as the field lists
// define them, the way back from the record to a command, every stated range probed
// through the conversions, and the one-shot commands' ranges that write nothing
// computed through the write-back's rounding.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "autopilot/mcp_record.h"
#include "simdata/field_groups.h"
#include "simdata/sim_data_record.h"
#include "tests/support/bridge_state.h"
#include "tests/support/write_back_harness.h"
#include "wire/sim_offsets.h"

namespace {

std::string ProtocolGuide() {
    std::ifstream file(std::string(FSV_SOURCE_DIR) + "/docs/protocol.md", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The rows of the first table after the heading line `heading`, each split into its
// cells (trimmed, the heading row and the rule below it left out).
std::vector<std::vector<std::string>> TableAfter(const std::string& guide,
                                                 const std::string& heading) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(
        guide.substr(std::min(guide.find("\n" + heading + "\n"), guide.size())));
    std::string line;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.rfind("|", 0) != 0) {
            if (inTable) break;
            continue;
        }
        inTable = true;
        std::vector<std::string> cells;
        std::size_t at = 1;
        while (at < line.size()) {
            const std::size_t end = line.find('|', at);
            if (end == std::string::npos) break;
            std::string cell = line.substr(at, end - at);
            cell.erase(0, cell.find_first_not_of(' '));
            cell.erase(cell.find_last_not_of(' ') + 1);
            cells.push_back(cell);
            at = end + 1;
        }
        rows.push_back(cells);
    }
    if (rows.size() >= 2) rows.erase(rows.begin(), rows.begin() + 2);  // heading and rule
    return rows;
}

// "`name`" as name.
std::string Unquoted(const std::string& cell) {
    return cell.size() >= 2 && cell.front() == '`' && cell.back() == '`'
               ? cell.substr(1, cell.size() - 2)
               : cell;
}

// A field's type as the guide writes it: "f64", "u8 [7]", "char[8]", "char[6] [2]".
std::string TypeText(const RecordFieldInfo& field) {
    std::string type;
    switch (field.kind) {
        case FieldKind::kF64:
            type = "f64";
            break;
        case FieldKind::kI32:
            type = "i32";
            break;
        case FieldKind::kU32:
            type = "u32";
            break;
        case FieldKind::kI16:
            type = "i16";
            break;
        case FieldKind::kU8:
            type = "u8";
            break;
        case FieldKind::kText:
            type = "char[" + std::to_string(field.elementSize) + "]";
            break;
    }
    return field.count == 1 ? type : type + " [" + std::to_string(field.count) + "]";
}

// A number as the guide writes it, with "−" (U+2212) for minus.
double GuideNumber(std::string text) {
    const std::string minus = "\xE2\x88\x92";
    if (text.rfind(minus, 0) == 0) text = "-" + text.substr(minus.size());
    return std::stod(text);
}

TEST(ProtocolTablesTest, RecordTableIsTheRecordsFieldList) {
    const auto rows = TableAfter(ProtocolGuide(), "## The simulator data record");
    const std::span<const SimDataField> fields = SimDataFields();
    ASSERT_EQ(rows.size(), fields.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_GE(rows[i].size(), 4u) << i;
        EXPECT_EQ(rows[i][0], std::to_string(fields[i].offset)) << fields[i].name;
        EXPECT_EQ(Unquoted(rows[i][1]), fields[i].name);
        EXPECT_EQ(rows[i][2], TypeText(fields[i])) << fields[i].name;
    }
}

TEST(ProtocolTablesTest, AutopilotTableIsTheCommandRecordsFieldListWithItsFlagBits) {
    const auto rows = TableAfter(ProtocolGuide(), "#### The autopilot command record");
    const std::span<const RecordFieldInfo> fields = McpFields();
    ASSERT_EQ(rows.size(), fields.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_GE(rows[i].size(), 4u) << i;
        const std::string name(fields[i].name);
        EXPECT_EQ(rows[i][0], std::to_string(fields[i].offset)) << name;
        EXPECT_EQ(rows[i][1], TypeText(fields[i])) << name;
        EXPECT_EQ(Unquoted(rows[i][2]), name);
        const int bit = McpFlagBitOf(name);
        const std::string flag = bit >= 0                    ? std::to_string(bit)
                                 : name.rfind("cmd", 0) == 0 ? "one-shot"
                                                             : "";
        EXPECT_EQ(rows[i][3], flag) << name;
    }
}

// Every flagged command field once, from a field of the record, with its bit.
TEST(ProtocolTablesTest, WayBackFromTheRecordNamesRealFieldsAndTheirBits) {
    const auto rows = TableAfter(ProtocolGuide(), "#### From the record back to a command");
    std::set<std::string> covered;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 3u);
        const std::string recordField = Unquoted(row[0].substr(0, row[0].find(' ')));
        EXPECT_NE(FindField(SimDataFields(), recordField), nullptr) << recordField;
        const std::string commandField = Unquoted(row[1]);
        EXPECT_EQ(std::to_string(McpFlagBitOf(commandField)), row[2]) << commandField;
        EXPECT_TRUE(covered.insert(commandField).second) << commandField << " twice";
    }
    for (const McpFlaggedField& field : kMcpFieldsByBit) {
        if (!field.name.empty()) {
            EXPECT_EQ(covered.count(std::string(field.name)), 1u) << field.name;
        }
    }
}

// --- Ranges, probed through the conversions.

template <std::size_t N>
void PutInteger(std::uint8_t (&slot)[N], std::int64_t value) {
    for (std::size_t i = 0; i < N; ++i)
        slot[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
}

// How a record field's value is driven: through one raw slot, an integer of `bytes`
// bytes or a double.
struct Probe {
    std::function<void(RawValues&, double)> set;
    int integerBytes;     // 0: the slot holds a double
    double inside = 1.0;  // a raw value whose result is valid and above 0
};

template <std::size_t N>
Probe IntegerProbe(std::uint8_t (RawValues::*slot)[N]) {
    return {[slot](RawValues& raw, double value) {
                PutInteger(raw.*slot, static_cast<std::int64_t>(value));
            },
            static_cast<int>(N)};
}

Probe DoubleProbe(std::function<std::uint8_t*(RawValues&)> slot, double inside = 1.0) {
    return {[slot](RawValues& raw, double value) {
                std::uint8_t bytes[8];
                le::Store64(bytes, std::bit_cast<std::uint64_t>(value));
                std::memcpy(slot(raw), bytes, 8);
            },
            0, inside};
}

// The raw slot behind every range-tested field (arrays: their first element).
const std::map<std::string, Probe>& Probes() {
    static const std::map<std::string, Probe> probes = {
        {"altitudeMslFt", IntegerProbe(&RawValues::altitudeMetres)},
        {"trueAirspeedKt", IntegerProbe(&RawValues::trueAirspeed)},
        {"sideTrueAirspeedKt", IntegerProbe(&RawValues::trueAirspeed)},
        {"machNumber", IntegerProbe(&RawValues::mach)},
        {"sideMach", IntegerProbe(&RawValues::mach)},
        {"groundSpeedKt", IntegerProbe(&RawValues::groundSpeed)},
        {"verticalSpeedFpm", IntegerProbe(&RawValues::verticalSpeed)},
        {"sideVerticalSpeedFpm", IntegerProbe(&RawValues::verticalSpeed)},
        {"indicatedAirspeedKt", IntegerProbe(&RawValues::indicatedAirspeed)},
        {"barberPoleSpeedKt", IntegerProbe(&RawValues::barberPoleSpeed)},
        {"apSelSpeedKt", IntegerProbe(&RawValues::apSpeed)},
        {"apSelMach", IntegerProbe(&RawValues::apMach)},
        {"apSelAltitudeFt", IntegerProbe(&RawValues::apAltitude)},
        {"apSelVertSpeedFpm", IntegerProbe(&RawValues::apVerticalSpeed)},
        {"apSelN1Pct", IntegerProbe(&RawValues::apN1)},
        {"engineN1Pct",
         {[](RawValues& raw, double v) {
              PutInteger(raw.engineN1[0], static_cast<std::int64_t>(v));
          },
          2}},
        {"engineN2Pct",
         {[](RawValues& raw, double v) {
              PutInteger(raw.engineN2[0], static_cast<std::int64_t>(v));
          },
          2}},
        {"engineEpr", DoubleProbe([](RawValues& raw) { return raw.engineEpr[0]; })},
        {"engineEgtC", DoubleProbe([](RawValues& raw) { return raw.engineEgtRankine[0]; }, 1000.0)},
        {"fdPitchDeg", DoubleProbe([](RawValues& raw) { return raw.fdPitch; })},
        {"fdBankDeg", DoubleProbe([](RawValues& raw) { return raw.fdBank; })},
    };
    return probes;
}

// The field's value (its first element) after one cycle with only `raw` set by `probe`.
double Converted(const std::string& name, const Probe& probe, double raw) {
    RawValues values{};
    probe.set(values, raw);
    SimDataRecord record{};
    ResetFieldGroups(record);
    ConvertFieldGroups(values, 0, record);
    const RecordFieldInfo* field = FindField(SimDataFields(), name);
    if (field == nullptr) {
        ADD_FAILURE() << name << " is no field of the record";
        return std::nan("");
    }
    double value = 0.0;
    std::memcpy(&value, reinterpret_cast<const std::uint8_t*>(&record) + field->offset,
                sizeof value);
    return value;
}

// The raw value nearest `from` towards `to` (the next integer, or the next double).
double Step(const Probe& probe, double from, double to) {
    if (probe.integerBytes == 0) return std::nextafter(from, to);
    return from + (to > from ? 1.0 : -1.0);
}

// Between a raw value whose result passes (not 0.0) and one whose result is replaced
// (0.0), the last that passes: the conversions are monotonic in their raw value.
double LastPassing(const std::string& name, const Probe& probe, double passing, double replaced) {
    for (int i = 0; i < 5000 && Step(probe, passing, replaced) != replaced; ++i) {
        double middle = passing + (replaced - passing) / 2;
        if (probe.integerBytes != 0) middle = std::trunc(middle);
        if (middle == passing) middle = Step(probe, passing, replaced);
        (Converted(name, probe, middle) != 0.0 ? passing : replaced) = middle;
    }
    return passing;
}

// Checks that `bound` is where the field's values start being replaced, going from
// `inside` (a raw value that passes) towards `outside` (the raw type's far end).
void ExpectBoundAt(const std::string& name, const Probe& probe, double bound, double inside,
                   double outside) {
    ASSERT_NE(Converted(name, probe, inside), 0.0) << name;
    ASSERT_EQ(Converted(name, probe, outside), 0.0)
        << name << ": the stated bound " << bound << " is never reached";
    const double last = LastPassing(name, probe, inside, outside);
    const double lastValue = Converted(name, probe, last);
    const double before = Converted(name, probe, Step(probe, last, inside));
    const double step = std::abs(lastValue - before);
    EXPECT_EQ(Converted(name, probe, Step(probe, last, outside)), 0.0) << name;
    // The bound lies between the last value that passes and the first that does not.
    EXPECT_LE(std::abs(lastValue - bound), step + 1e-9 * std::max(1.0, std::abs(bound)))
        << name << ": the last value that passes is " << lastValue << ", the guide says " << bound;
    if (outside > inside) {
        EXPECT_LE(lastValue, bound) << name;
    } else {
        EXPECT_GE(lastValue, bound) << name;
    }
}

TEST(ProtocolTablesTest, EveryStatedRangeIsWhereTheConversionsReplaceValues) {
    const auto rows = TableAfter(ProtocolGuide(), "## The simulator data record");
    const std::regex range(R"(valid (\S+) to (\S+)$)");
    const std::regex from(R"(valid from (\S+)$)");
    std::set<std::string> stated;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 4u);
        const std::string name = Unquoted(row[1]);
        std::smatch bounds;
        const bool both = std::regex_search(row[3], bounds, range);
        if (!both && !std::regex_search(row[3], bounds, from)) continue;
        stated.insert(name);
        const auto probe = Probes().find(name);
        ASSERT_NE(probe, Probes().end()) << name << " has a range in the guide but no probe here";
        const int bytes = probe->second.integerBytes;
        const double low = bytes == 0 ? -1e300 : -std::ldexp(1.0, 8 * bytes - 1);
        const double high = bytes == 0 ? 1e300 : std::ldexp(1.0, 8 * bytes - 1) - 1;
        const double lowBound = GuideNumber(bounds[1].str());
        // A search must not cross 0, whose result cannot be told from a replaced one.
        const double inside = lowBound >= 0 ? probe->second.inside
                              : bytes == 0  ? lowBound / 2
                                            : -1.0;
        ExpectBoundAt(name, probe->second, lowBound, inside, low);
        if (both) {
            ExpectBoundAt(name, probe->second, GuideNumber(bounds[2].str()), probe->second.inside,
                          high);
        } else {
            EXPECT_NE(Converted(name, probe->second, high), 0.0) << name << " has an upper bound";
        }
    }
    for (const auto& [name, probe] : Probes()) {
        EXPECT_EQ(stated.count(name), 1u)
            << name << " is range-tested but the guide gives no range";
    }
}

// --- The one-shot commands' values that write nothing, through the write-back.

class OneShotRangeTest : public BridgeStateGuard, public WriteBackHarness, public ::testing::Test {
  protected:
    // Whether the command `set` with `value` writes to the simulator offset `offset`.
    bool Writes(const std::function<void(McpRecord&, double)>& set, double value,
                std::uint32_t offset) {
        for (const Written& written :
             AcceptAndWriteBack([&](McpRecord& record) { set(record, value); })) {
            if (written.offset == offset) return true;
        }
        return false;
    }

    // The whole values from `low` to `high` are exactly those that write nothing to
    // `offset`, with a margin around them.
    void ExpectNothingWrittenExactlyFrom(const std::function<void(McpRecord&, double)>& set,
                                         std::uint32_t offset, int low, int high) {
        for (int value = low - 150; value <= high + 150; ++value) {
            EXPECT_EQ(Writes(set, value, offset), value < low || value > high) << "value " << value;
        }
    }
};

// "... any whole value from L to H ..." in the guide's bullet on `command`.
std::pair<int, int> StatedNothingRange(const std::string& command) {
    const std::string guide = ProtocolGuide();
    const std::size_t bullet = guide.find("- `" + command + "`");
    std::smatch found;
    const std::string text = guide.substr(std::min(bullet, guide.size()), 400);
    EXPECT_TRUE(
        std::regex_search(text, found, std::regex(R"(any whole value from (\S+) to\s+(\S+))")))
        << command;
    if (found.empty()) return {0, -1};
    return {static_cast<int>(GuideNumber(found[1].str())),
            static_cast<int>(GuideNumber(found[2].str()))};
}

TEST_F(OneShotRangeTest, VerticalSpeedThatWritesNothingIsTheStatedRange) {
    const auto [low, high] = StatedNothingRange("cmdVertSpeedFpm");
    ExpectNothingWrittenExactlyFrom([](McpRecord& r, double v) { r.cmdVertSpeedFpm.Set(v); },
                                    sim_offset::kApVerticalSpeed, low, high);
}

TEST_F(OneShotRangeTest, AltitudeThatSelectsNothingIsTheStatedRange) {
    const auto [low, high] = StatedNothingRange("cmdAltitudeFt");
    ExpectNothingWrittenExactlyFrom([](McpRecord& r, double v) { r.cmdAltitudeFt.Set(v); },
                                    sim_offset::kApAltitude, low, high);
}

}  // namespace
