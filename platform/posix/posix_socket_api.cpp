#include "platform/socket_api.h"

namespace {

class PosixSocketApi final : public SocketApi {
public:
    bool Startup(int*) override { return true; }  // BSD sockets need no start-up
    void Cleanup() override {}
};

}  // namespace

std::unique_ptr<SocketApi> MakeSystemSocketApi() { return std::make_unique<PosixSocketApi>(); }
