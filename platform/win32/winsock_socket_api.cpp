#include <winsock2.h>

#include "platform/socket_api.h"

namespace {

class WinsockSocketApi final : public SocketApi {
public:
    bool Startup(int* errorCode) override {
        WSADATA data;
        const int result = WSAStartup(MAKEWORD(2, 2), &data);
        *errorCode = result;
        return result == 0;
    }
    void Cleanup() override { WSACleanup(); }
};

}  // namespace

std::unique_ptr<SocketApi> MakeSystemSocketApi() { return std::make_unique<WinsockSocketApi>(); }
