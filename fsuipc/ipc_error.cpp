/*
 * Gives each IpcError code its enumerator's name as text, for messages about a failed session.
 */
#include "fsuipc/ipc_error.h"

const char* IpcErrorName(std::int32_t code) {
    switch (code) {
        case IpcOk:
            return "IpcOk";
        case IpcAlreadyOpen:
            return "IpcAlreadyOpen";
        case IpcNoWindow:
            return "IpcNoWindow";
        case IpcMessageFailed:
            return "IpcMessageFailed";
        case IpcAtomFailed:
            return "IpcAtomFailed";
        case IpcMappingFailed:
            return "IpcMappingFailed";
        case IpcViewFailed:
            return "IpcViewFailed";
        case IpcBadVersion:
            return "IpcBadVersion";
        case IpcNotOpen:
            return "IpcNotOpen";
        case IpcNothingQueued:
            return "IpcNothingQueued";
        case IpcNoAnswer:
            return "IpcNoAnswer";
        case IpcSendFailed:
            return "IpcSendFailed";
        case IpcRejected:
            return "IpcRejected";
        case IpcBadVersionFs98:
            return "IpcBadVersionFs98";
        case IpcAreaFull:
            return "IpcAreaFull";
        // Any value without a case, including the unused 8 and negative values, maps to one fixed
        // name rather than null, so the result can always be printed.
        default:
            return "IpcUnknownError";
    }
}
