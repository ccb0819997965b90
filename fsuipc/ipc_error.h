// The session's error codes: the values of CFSUIPC's error member.
#pragma once

#include <cstdint>

enum IpcError : std::int32_t {
    IpcOk = 0,
    IpcAlreadyOpen = 1,
    IpcNoWindow = 2,
    IpcMessageFailed = 3,
    IpcAtomFailed = 4,
    IpcMappingFailed = 5,
    IpcViewFailed = 6,
    IpcBadVersion = 7,
    // 8 is not used.
    IpcNotOpen = 9,
    IpcNothingQueued = 10,
    IpcNoAnswer = 11,
    IpcSendFailed = 12,
    IpcRejected = 13,
    IpcBadVersionFs98 = 14,
    IpcAreaFull = 15,
};

// The code's name, e.g. "IpcNoWindow"; "IpcUnknownError" for a value outside the table.
const char* IpcErrorName(std::int32_t code);
