/*
 * Parses the vesk-client command line and runs one command against the bridge over TCP.
 * RunVeskClient collects options from anywhere on the line into Options and checks the remaining
 * words against the known commands. Client then reads any blob to store, resolves the host,
 * connects through VeskConnection and dispatches on the first word. doctor alone skips this
 * connection and leaves its checks to RunDoctor. Each command prints its result on out and reports
 * problems on err with a nonzero exit code.
 */
#include "tools/vesk-client/client_cli.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include "autopilot/check_value.h"
#include "tools/common/hex_bytes.h"
#include "tools/vesk-client/autopilot_fields.h"
#include "tools/vesk-client/doctor.h"
#include "tools/vesk-client/record_panel.h"
#include "tools/vesk-client/record_printer.h"
#include "tools/vesk-client/vesk_connection.h"
#include "wire/little_endian.h"
#include "wire/vesk_protocol.h"

namespace {

// How long to wait, in milliseconds, for an answer to a request and for the connection to open.
constexpr int kAnswerTimeoutMs = 10000;
constexpr int kConnectTimeoutMs = 3000;

// Built at run time so that the default port shown comes from kListenPort.
std::string Usage() {
    return "usage: vesk-client [--host NAME] [--port N] COMMAND\n"
           "  --host NAME                the bridge's PC: a name or an IPv4 address (default "
           "127.0.0.1)\n"
           "  --port N                   its TCP port (default " +
           std::to_string(kListenPort) +
           ")\n"
           "  record [--json] [--watch] [--field NAME]...  fetch the record, print it by field "
           "name;\n"
           "                             --watch alone shows a live panel of the main values\n"
           "  fmc get                    the stored FMC data blob: length, bytes (hex), tag\n"
           "  fmc peek                   its first 8 bytes (hex)\n"
           "  fmc put HEX [TAG]          store an FMC data blob given in hex, with a 32-bit tag\n"
           "  fmc put-file FILE [TAG]    store a file as the FMC data blob\n"
           "  plan put-file FILE [TAG]   store a file as the flight plan\n"
           "  autopilot NAME=VALUE...    send an autopilot record: switches (apMaster=1) and "
           "values\n"
           "                             (headingDeg=270) set their change flag; one-shot "
           "commands\n"
           "                             (cmdAltitudeFt=12000) need none; changeFlags=N adds bits\n"
           "  raw COMMAND [--hex PAYLOAD] [--read N]\n"
           "                             send a 10-character command (and payload); print N answer "
           "bytes\n"
           "  doctor [--seconds N] [--json]  check the way to the bridge and on to the simulator,\n"
           "                             watching the records for N seconds (default 5); changes\n"
           "                             nothing; exits 0 only when every check passed\n";
}

// Each value keeps its default unless its option appears; words collects, in order, whatever is
// not an option.
struct Options {
    std::string host;  // empty: this PC
    std::uint32_t address = kLoopbackAddress;
    std::uint16_t port = kListenPort;
    std::vector<std::string> words;  // the command and its operands
    bool json = false;
    bool watch = false;
    std::vector<std::string> fields;
    std::optional<std::vector<std::uint8_t>> payload;
    std::uint32_t readBytes = 0;
    double seconds = 5;
};

// Parses the options anywhere on the line; false on a mistake.
bool ParseOptions(const std::vector<std::string>& arguments, Options* options) {
    // Options may sit before or after the command. An option that needs a value but ends the line
    // falls through to the -- branch and is refused.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (word == "--json") {
            options->json = true;
        } else if (word == "--watch") {
            options->watch = true;
        } else if (word == "--host" && hasValue) {
            options->host = arguments[++i];
            if (options->host.empty()) return false;
        } else if (word == "--port" && hasValue) {
            const auto port = ParseNumber(arguments[++i]);
            // Port 0 and anything above 65535 are refused before narrowing to 16 bits.
            if (!port || *port == 0 || *port > 0xFFFF) return false;
            options->port = static_cast<std::uint16_t>(*port);
        } else if (word == "--field" && hasValue) {
            options->fields.push_back(arguments[++i]);
        } else if (word == "--hex" && hasValue) {
            options->payload = HexToBytes(arguments[++i]);
            if (!options->payload) return false;
        } else if (word == "--read" && hasValue) {
            const auto count = ParseNumber(arguments[++i]);
            if (!count) return false;
            // Any number is taken, including 0, which makes raw wait for no answer.
            options->readBytes = *count;
        } else if (word == "--seconds" && hasValue) {
            const auto seconds = ParsePositiveNumber(arguments[++i], 3600);
            if (!seconds) return false;
            options->seconds = *seconds;
        } else if (word.rfind("--", 0) == 0) {
            return false;
        } else {
            options->words.push_back(word);
        }
    }
    return true;
}

// Reads the optional tag at words[at]. If it is absent, the tag is four zero bytes. A number is
// stored little-endian, so a TAG of 258 becomes 02 01 00 00. Anything else fails.
std::optional<std::array<std::uint8_t, 4>> Tag(const std::vector<std::string>& words,
                                               std::size_t at) {
    std::array<std::uint8_t, 4> tag{};
    if (words.size() <= at) return tag;
    const auto value = ParseNumber(words[at]);
    if (!value) return std::nullopt;
    le::Store32(tag.data(), *value);
    return tag;
}

// The file's first `limit` bytes, or all of a shorter one: a huge file is never held
// whole. Nothing when it cannot be read.
std::optional<std::vector<std::uint8_t>> ReadFileStart(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::array<char, 64 * 1024> piece;
    // Reads in 64 KiB pieces, never asking for more than the bytes still wanted; the loop ends at
    // the limit or when a read yields nothing.
    while (bytes.size() < limit) {
        file.read(piece.data(),
                  static_cast<std::streamsize>(std::min(piece.size(), limit - bytes.size())));
        if (file.gcount() <= 0) break;
        bytes.insert(bytes.end(), piece.begin(), piece.begin() + file.gcount());
    }
    return bytes;
}

// fmc put, fmc put-file, plan put-file (once known).
bool IsStoreCommand(const std::vector<std::string>& words) {
    // This is called only after IsKnownCommand, so words[0] exists. Three or more words starting
    // with fmc or plan can only be one of the puts, since fmc get and fmc peek have two.
    return (words[0] == "fmc" || words[0] == "plan") && words.size() >= 3;
}

// Holds references to the options, sockets and streams, which must outlive it; the connection
// belongs to the client.
class Client {
  public:
    Client(const Options& options, SocketApi& sockets, std::ostream& out, std::ostream& err)
        : m_options(options), m_sockets(sockets), m_connection(sockets), m_out(out), m_err(err) {}

    int Run(const std::function<bool()>& keepWatching) {
        const auto& words = m_options.words;
        // doctor is handed the host, port and seconds, and returns before this client resolves or
        // connects anything.
        if (words[0] == "doctor") return Doctor();
        // A blob to store is read and checked before anything goes on the network.
        StoredBlob blob;
        if (IsStoreCommand(words)) {
            if (const int failed = ReadBlob(&blob); failed != 0) return failed;
        }
        std::uint32_t address = m_options.address;
        // An empty host keeps the loopback address; a named one must resolve to an IPv4 address.
        if (!m_options.host.empty()) {
            const auto found = m_sockets.ResolveIpv4Host(m_options.host);
            if (!found)
                return Fail("unknown host " + m_options.host + ": no IPv4 address found for it");
            address = *found;
        }
        if (!m_connection.Connect(address, m_options.port, kConnectTimeoutMs)) {
            return Fail("cannot connect to the bridge");
        }
        if (words[0] == "record") return Record(keepWatching);
        if (words[0] == "fmc" && words[1] == "get") return FmcGet();
        if (words[0] == "fmc" && words[1] == "peek") return FmcPeek();
        if (words[0] == "raw") return Raw();
        if (words[0] == "autopilot") return Autopilot();
        // Every known command left at this point is a store, so Store is the fallback.
        return Store(blob);
    }

  private:
    // Every failure goes through here, prefixed with the program's name, and returns
    // kClientFailure.
    int Fail(const std::string& what) {
        m_err << "vesk-client: " << what << "\n";
        return kClientFailure;
    }

    int Doctor() {
        const DoctorReport report = RunDoctor(
            m_sockets,
            {.host = m_options.host, .port = m_options.port, .seconds = m_options.seconds});
        m_out << (m_options.json ? FormatDoctorJson(report) : FormatDoctorText(report));
        // The report is printed in either format whatever the outcome; the exit is 0 only when
        // every check passed.
        return report.AllPassed() ? 0 : kClientFailure;
    }

    int Record(const std::function<bool()>& keepWatching) {
        // Field names are checked before any record is fetched, so a misspelt one fails at once.
        for (const std::string& name : m_options.fields) {
            if (FindSimDataField(name) == nullptr) return Fail("no field " + name);
        }
        // Runs once without --watch. With it, the loop repeats every 200 ms until keepWatching
        // returns false or a fetch fails.
        do {
            const auto record = m_connection.FetchRecord(kAnswerTimeoutMs);
            if (!record) return Fail("no record");
            // ANSI escapes that move the cursor to the top-left corner and then clear the screen.
            if (m_options.watch) m_out << "\x1b[H\x1b[2J";  // redraw in place
            if (m_options.watch && !m_options.json && m_options.fields.empty()) {
                m_out << FormatRecordPanel(*record);
            } else {
                m_out << (m_options.json ? FormatRecordJson(*record, m_options.fields)
                                         : FormatRecordText(*record, m_options.fields));
            }
            m_out.flush();
            if (m_options.watch) std::this_thread::sleep_for(std::chrono::milliseconds(200));
        } while (m_options.watch && keepWatching());
        return 0;
    }

    int FmcGet() {
        const FetchedBlob fetched = m_connection.FetchFmcData(kAnswerTimeoutMs);
        if (fetched.refusedLength != 0) {
            return Fail("the bridge announced a blob of " + std::to_string(fetched.refusedLength) +
                        " bytes, more than the " + std::to_string(kMaxBlobBytes) +
                        " a blob may have; nothing more was read");
        }
        const std::optional<StoredBlob>& blob = fetched.blob;
        if (!blob) return Fail("no answer");
        m_out << "length " << blob->bytes.size() << "\nbytes " << BytesToHex(blob->bytes)
              << "\ntag " << le::Load32(blob->tag.data()) << "\n";
        return 0;
    }

    int FmcPeek() {
        const auto start = m_connection.PeekFmcData(kAnswerTimeoutMs);
        if (!start) return Fail("no answer");
        m_out << BytesToHex(*start) << "\n";
        return 0;
    }

    int Raw() {
        // words[1] is the 10-character command that IsKnownCommand required; the payload, if --hex
        // gave one, follows as a separate send.
        if (!m_connection.SendText(m_options.words[1]) ||
            (m_options.payload && !m_connection.Send(*m_options.payload))) {
            return Fail("send failed");
        }
        // Without --read, the command is sent and nothing is awaited.
        if (m_options.readBytes == 0) return 0;
        const auto answer = m_connection.ReceiveExactly(m_options.readBytes, kAnswerTimeoutMs);
        if (!answer) return Fail("no answer");
        m_out << BytesToHex(*answer) << "\n";
        return 0;
    }

    int Autopilot() {
        // Starts from the idle record, so only the named fields and their flags differ from it;
        // any word that cannot be set stops the command before anything is sent.
        McpRecord record = IdleMcpRecord();
        for (std::size_t i = 1; i < m_options.words.size(); ++i) {
            if (!SetMcpField(m_options.words[i], &record))
                return Fail("cannot set " + m_options.words[i]);
        }
        // The check value is computed over the finished record's bytes and sent with it.
        if (!m_connection.SendMcpRecord(McpBytes(record), McpCheckValue(McpBytes(record)))) {
            return Fail("send failed");
        }
        // The bridge answers nothing; asking for something makes sure the record was taken.
        if (!m_connection.PeekFmcData(kAnswerTimeoutMs))
            return Fail("the bridge closed the connection");
        return 0;
    }

    // The blob of a put or put-file and its tag: 0, or the exit code after saying what is
    // wrong. A blob over the bridge's cap is refused here: the bridge would end the
    // connection, and a length of 4 GiB or more would not even fit the length field.
    int ReadBlob(StoredBlob* blob) {
        const auto& words = m_options.words;
        const bool fromHex = words[1] == "put";
        // A file is read up to one byte over the cap, so an oversized file shows as larger than
        // kMaxBlobBytes without being read whole.
        auto bytes = fromHex ? HexToBytes(words[2]) : ReadFileStart(words[2], kMaxBlobBytes + 1);
        const auto tag = Tag(words, 3);
        if (!bytes || !tag)
            return Fail(fromHex ? "bad hex bytes or tag" : "cannot read " + words[2]);
        // A hex blob can be oversized too, so both sources meet the same check.
        if (bytes->size() > kMaxBlobBytes) {
            return Fail((fromHex ? "the blob" : words[2]) +
                        " is larger than a blob may be: at most " + std::to_string(kMaxBlobBytes) +
                        " bytes");
        }
        *blob = {std::move(*bytes), *tag};
        return 0;
    }

    int Store(const StoredBlob& blob) {
        const auto& words = m_options.words;
        // Any word other than fmc here can only be plan, whose only command is put-file.
        const bool sent = words[0] == "fmc" ? m_connection.StoreFmcData(blob.bytes, blob.tag)
                                            : m_connection.StoreFlightPlan(blob.bytes, blob.tag);
        if (!sent) return Fail("send failed");
        // The bridge answers nothing; asking for the blob's start makes sure it was taken.
        if (!m_connection.PeekFmcData(kAnswerTimeoutMs)) return Fail("the bridge refused the blob");
        return 0;
    }

    const Options& m_options;
    SocketApi& m_sockets;
    VeskConnection m_connection;
    std::ostream& m_out;
    std::ostream& m_err;
};

// Checks the word count for each command. autopilot needs at least one assignment, raw needs
// exactly a 10-character command, and the puts need a source plus an optional tag; an empty line
// is unknown.
bool IsKnownCommand(const std::vector<std::string>& w) {
    if (!w.empty() && w[0] == "autopilot") return w.size() >= 2;
    if (w.size() == 1) return w[0] == "record" || w[0] == "doctor";
    if (w.size() == 2)
        return (w[0] == "fmc" && (w[1] == "get" || w[1] == "peek")) ||
               (w[0] == "raw" && w[1].size() == 10);
    if (w.size() == 3 || w.size() == 4) {
        return (w[0] == "fmc" && (w[1] == "put" || w[1] == "put-file")) ||
               (w[0] == "plan" && w[1] == "put-file");
    }
    return false;
}

}  // namespace

// Returns the usage error code for a line that does not parse or names an unknown command, and
// otherwise the client's exit code; keepWatching is asked between --watch refreshes.
int RunVeskClient(const std::vector<std::string>& arguments, SocketApi& sockets, std::ostream& out,
                  std::ostream& err, const std::function<bool()>& keepWatching) {
    Options options;
    if (!ParseOptions(arguments, &options) || !IsKnownCommand(options.words)) {
        // The usage text is followed by the blob size cap, taken from kMaxBlobBytes.
        err << Usage() << "  a blob to store has at most " << kMaxBlobBytes << " bytes\n";
        return kClientUsageError;
    }
    return Client(options, sockets, out, err).Run(keepWatching);
}
