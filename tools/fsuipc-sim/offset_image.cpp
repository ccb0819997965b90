/*
 * Turns offset-image text into offset and byte pairs, one per non-blank, non-comment line, and
 * formats a single pair back into the same text form for the write log. Parsing stops at the first
 * bad line: the result then holds no lines and an error naming that line. Lines are counted as
 * they stand in the text, blanks and comments included, so the number in an error points at the
 * real line.
 */
#include "tools/fsuipc-sim/offset_image.h"

#include "tools/common/hex_bytes.h"

namespace {

std::string_view Trim(std::string_view text) {
    // Carriage returns count as space so that a file with CRLF line ends reads like one with LF.
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

OffsetImage ParseOffsetImage(std::string_view text, std::uint32_t spaceBytes) {
    OffsetImage image;
    int lineNumber = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // Without a further newline the rest of the text is this last line, so all of it is
        // consumed and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;

        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == '#') continue;
        // Clearing the lines means a caller never applies part of an image that failed.
        const auto fail = [&](const char* what) {
            image.lines.clear();
            image.error = "line " + std::to_string(lineNumber) + ": " + what;
            return image;
        };
        const std::size_t gap = line.find_first_of(" \t");
        if (gap == std::string_view::npos) return fail("expected an offset and hex bytes");
        const std::string_view offsetText = line.substr(0, gap);
        const std::string_view bytesText = Trim(line.substr(gap));
        // At least three characters: the 0x prefix and one or more digits.
        if (offsetText.size() < 3 || offsetText[0] != '0' ||
            (offsetText[1] != 'x' && offsetText[1] != 'X')) {
            return fail("the offset must be written 0xHEX");
        }
        const auto offset = ParseNumber(offsetText);
        if (!offset) return fail("bad offset");
        auto bytes = HexToBytes(bytesText);
        if (!bytes || bytes->empty()) return fail("expected an even number of hex digits");
        // Widened to 64 bits so the sum cannot wrap; for example 0xFFFE with 4 bytes in a 0x10000
        // space gives 65538, past 65536, and fails.
        if (static_cast<std::uint64_t>(*offset) + bytes->size() > spaceBytes) {
            return fail("the bytes run past the offset space");
        }
        image.lines.push_back({*offset, std::move(*bytes)});
    }
    return image;
}

std::string FormatOffsetImageLine(std::uint32_t offset, std::span<const std::uint8_t> bytes) {
    return FormatOffset(offset) + " " + BytesToHex(bytes);
}
