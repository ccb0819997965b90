// The Linux transport against a partner that listens but never accepts.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include "platform/ipc_transport.h"
#include "tests/support/programs.h"

namespace {

// A "window" whose owner is hung: it listens with the shortest queue and never accepts.
class HungPartner {
  public:
    explicit HungPartner(const std::string& path) : m_fd(socket(AF_UNIX, SOCK_SEQPACKET, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        m_listening =
            m_fd >= 0 &&
            bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            listen(m_fd, 0) == 0;
    }
    ~HungPartner() {
        if (m_fd >= 0) close(m_fd);
    }
    bool Listening() const { return m_listening; }

  private:
    int m_fd;
    bool m_listening = false;
};

TEST(PosixIpcTransportTest, FindingAHungPartnerGivesUpInsteadOfBlocking) {
    IsolatedIpc ipc;
    HungPartner partner(ipc.Directory().File("UIPCMAIN"));
    ASSERT_TRUE(partner.Listening());
    auto transport = MakeSystemIpcTransport();

    // Every look for the window connects; once the partner's queue is full, a connect
    // would wait for an accept that never comes.
    auto finished = std::make_shared<std::promise<void>>();
    auto done = finished->get_future();
    int found = 0;
    std::thread looking([finished, &found, raw = transport.get()] {
        for (int i = 0; i < 2; ++i) {
            if (raw->FindPartnerWindow("UIPCMAIN") != kNoIpcWindow) ++found;  // kept open
        }
        finished->set_value();
    });
    const bool ended = done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (ended) {
        looking.join();
    } else {
        looking.detach();  // blocked for good: the fault this test is about
        transport.release();
    }
    ASSERT_TRUE(ended) << "looking for a hung partner's window blocked";
    EXPECT_EQ(found, 1);  // the first fits the partner's queue, the second cannot
}

}  // namespace
