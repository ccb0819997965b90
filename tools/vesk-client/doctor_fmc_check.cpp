// Check 6: the stored FMC data blob, read only. "rFMCDATA20" answers with the blob's
// length, which settles whether one is stored ("vFMCDATA20" cannot: eight 0xFF bytes are
// both an empty blob and one that starts with them), then the blob and its tag. A blob
// may hold up to 16 MiB; the doctor reads through a small one to its tag, and of a large
// one only the length.
#include "tools/vesk-client/doctor_checks.h"
#include "wire/little_endian.h"
#include "wire/vesk_protocol.h"

namespace {

// Far more than any FMC data; less than a second to read on any network.
constexpr std::uint32_t kTagReadLimit = 1024 * 1024;

}  // namespace

CheckResult CheckFmcData(VeskConnection& connection) {
    const auto length = connection.SendText(vesk_command::kFmcData)
                            ? connection.ReceiveExactly(4, kDoctorAnswerTimeoutMs)
                            : std::nullopt;
    if (!length) {
        return Failed("no answer to \"" + std::string(vesk_command::kFmcData) + "\"", {},
                      {"the bridge ended, or the network between the PCs broke: check again"});
    }
    const std::uint32_t size = le::Load32(length->data());
    if (size > kMaxBlobBytes) {
        connection.Close();  // what follows such a length cannot be told from later answers
        return Failed("the answer announces a blob of " + std::to_string(size) +
                          " bytes, more than the bridge stores (" + std::to_string(kMaxBlobBytes) +
                          ")",
                      {NumberFigure("length", size)},
                      {"the program on that port is not the bridge, or not one of this version"});
    }
    CheckResult check = Passed("", {NumberFigure("length", size)});
    if (size > kTagReadLimit) {
        connection.Close();  // the rest of the answer is not wanted
        check.summary = "FMC data of " + std::to_string(size) +
                        " bytes is stored (its tag, behind it, was not fetched)";
        return check;
    }
    const auto rest = connection.ReceiveExactly(size + 4u, kDoctorAnswerTimeoutMs);
    if (!rest) {
        return Failed("the FMC data of " + std::to_string(size) + " bytes did not arrive whole",
                      {NumberFigure("length", size)},
                      {"the network between the PCs broke, or is very slow: check again"});
    }
    const std::uint32_t tag = le::Load32(rest->data() + size);
    check.figures.push_back(NumberFigure("tag", tag));
    check.summary = size == 0 ? "no FMC data is stored (length 0)"
                              : "FMC data of " + std::to_string(size) + " bytes is stored, tag " +
                                    std::to_string(tag);
    return check;
}
