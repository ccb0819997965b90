// The partner's side of the Linux transport: listens at D/CLASS, answers each message
// packet with one answer packet after handing the named shared memory to the handler.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/posix/posix_ipc_protocol.h"
#include "tools/fsuipc-sim/ipc_server.h"
#include "wire/request_area.h"

namespace {

// Fails when the path and its terminating NUL do not fit in sun_path; the copy of size + 1 bytes
// includes that NUL.
bool FillAddress(const std::string& path, sockaddr_un* address) {
    *address = sockaddr_un{};
    if (path.size() >= sizeof address->sun_path) return false;
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Whether a server answers at `address`: a socket left behind by a killed one refuses.
bool SomeoneListens(const sockaddr_un& address) {
    // A probe connection succeeds only while a live server listens; a leftover socket file with no
    // listener refuses it.
    const int probe = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    const bool listens =
        connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(probe);
    return listens;
}

// Keeps one listening socket and the connected clients; each poll round answers at most one packet
// per readable client. The destructor unmaps every area, closes every socket and unlinks the path,
// so the next server can bind there without taking over a leftover socket.
class PosixIpcServer final : public IpcServer {
  public:
    PosixIpcServer(int listenFd, std::string path, AreaHandler handler)
        : m_listenFd(listenFd),
          m_path(std::move(path)),
          m_handler(std::move(handler)),
          m_messageNumber(posix_ipc::RegisteredMessageNumber(request_area::kMessageName)),
          m_packet(posix_ipc::kMaxMessageBytes + 1) {}

    PosixIpcServer(const PosixIpcServer&) = delete;
    PosixIpcServer& operator=(const PosixIpcServer&) = delete;

    ~PosixIpcServer() override {
        for (Client& client : m_clients) Drop(client);
        close(m_listenFd);
        unlink(m_path.c_str());
    }

    void ServeFor(std::uint32_t waitMs) override {
        std::vector<pollfd> watched;
        watched.push_back({m_listenFd, POLLIN, 0});
        for (const Client& client : m_clients) watched.push_back({client.fd, POLLIN, 0});
        // A time-out, an error or a signal interrupting poll ends this round without answering
        // anything.
        if (poll(watched.data(), watched.size(), static_cast<int>(waitMs)) <= 0) return;

        // watched[i + 1] belongs to m_clients[i]; going from the end keeps the indices still to be
        // visited valid after an erase.
        for (std::size_t i = m_clients.size(); i-- > 0;) {
            // A hang-up or error also sets revents; the recv then fails or returns 0, and the
            // client is dropped.
            if (watched[i + 1].revents == 0 || AnswerOnePacket(m_clients[i])) continue;
            Drop(m_clients[i]);
            m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
        }
        // Accepted after the clients are served, because a new client has no entry in watched this
        // round.
        if ((watched[0].revents & POLLIN) != 0) {
            const int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            // A new client has no area until its first message names one.
            if (fd >= 0) m_clients.push_back(Client{fd, {}, nullptr});
        }
    }

  private:
    // One connection is one client session, which names one area for its whole life,
    // so the area stays mapped from its first message until the connection ends.
    struct Client {
        int fd;
        std::string areaName;
        std::uint8_t* view;
    };

    static void ForgetArea(Client& client) {
        if (client.view != nullptr) munmap(client.view, request_area::kAreaBytes);
        client.view = nullptr;
        client.areaName.clear();
    }

    static void Drop(Client& client) {
        ForgetArea(client);
        close(client.fd);
    }

    // False when the client has gone.
    bool AnswerOnePacket(Client& client) {
        const ssize_t got = recv(client.fd, m_packet.data(), m_packet.size(), 0);
        // Zero means the peer closed the connection; only an interrupted or would-block recv keeps
        // the client.
        if (got <= 0) return got < 0 && (errno == EINTR || errno == EAGAIN);
        const std::span<const std::uint8_t> packet(m_packet.data(), static_cast<std::size_t>(got));

        posix_ipc::Answer answer;
        // A well-formed message with another message number is answered without calling the
        // handler.
        if (const auto message = posix_ipc::DecodeMessage(packet)) {
            answer.sequence = message->sequence;
            if (message->messageNumber == m_messageNumber) {
                answer.result = CarryOut(client, message->areaName);
            }
        } else if (const auto sequence = posix_ipc::PeekSequence(packet)) {
            answer.sequence = *sequence;  // malformed: refused, but answered
        } else {
            // Too malformed to carry even a sequence: no answer is sent, but the connection is
            // kept.
            return true;  // nothing to answer to
        }
        std::uint8_t reply[posix_ipc::kAnswerBytes];
        posix_ipc::EncodeAnswer(answer, reply);
        // MSG_NOSIGNAL turns a vanished peer into a failed send instead of SIGPIPE; a short or
        // failed send drops the client.
        return send(client.fd, reply, sizeof reply, MSG_NOSIGNAL) ==
               static_cast<ssize_t>(sizeof reply);
    }

    // Hands the named area to the handler; 0 when it cannot be opened.
    std::int64_t CarryOut(Client& client, const std::string& areaName) {
        // The area is mapped again only when the client names a different one; if mapping fails,
        // the client is left with nothing mapped, so its next message tries again.
        if (client.view == nullptr || client.areaName != areaName) {
            ForgetArea(client);
            client.view = MapNamedArea(areaName);
            if (client.view == nullptr) return 0;
            client.areaName = areaName;
        }
        return m_handler({client.view, request_area::kAreaBytes});
    }

    static std::uint8_t* MapNamedArea(const std::string& areaName) {
        // The name becomes a single-component shared-memory name after one added slash, so empty
        // names and names holding a slash or a NUL are refused.
        if (areaName.empty() || areaName.find('/') != std::string::npos ||
            areaName.find('\0') != std::string::npos) {
            return nullptr;
        }
        const std::string shmName = "/" + areaName;
        const int fd = shm_open(shmName.c_str(), O_RDWR, 0);
        if (fd < 0) return nullptr;
        struct stat info {};
        void* view = MAP_FAILED;
        // An object smaller than the area is refused, so the handler never reaches past its end.
        if (fstat(fd, &info) == 0 && info.st_size >= request_area::kAreaBytes) {
            view =
                mmap(nullptr, request_area::kAreaBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        // The mapping outlives the descriptor, so the descriptor is closed right away.
        close(fd);
        return view == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(view);
    }

    int m_listenFd;
    std::string m_path;
    AreaHandler m_handler;
    std::uint32_t m_messageNumber;
    std::vector<std::uint8_t> m_packet;
    std::vector<Client> m_clients;
};

}  // namespace

std::unique_ptr<IpcServer> OpenIpcServer(const std::string& className,
                                         IpcServer::AreaHandler handler, std::string* error) {
    if (!posix_ipc::IsUsableClassName(className)) {
        *error = "unusable window class name '" + className + "'";
        return nullptr;
    }
    const std::string directory = posix_ipc::RendezvousDirectory();
    if (!posix_ipc::PrepareRendezvousDirectory(directory, true, error)) return nullptr;
    const std::string path = directory + "/" + className;
    sockaddr_un address;
    if (!FillAddress(path, &address)) {
        *error = path + ": path too long for a socket";
        return nullptr;
    }

    const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return nullptr;
    }
    const auto bindTo = [&] {
        return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    };
    bool bound = bindTo();
    // errno is read straight after bind, before any other call can change it.
    if (!bound && errno == EADDRINUSE) {
        struct stat info {};
        if (SomeoneListens(address)) {
            *error = "another server already serves window class " + className;
            close(fd);
            return nullptr;
        }
        // A socket left by a process that was killed: take its place.
        if (lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
            unlink(path.c_str());
            bound = bindTo();
        }
    }
    // errno here comes from the failed bind or listen.
    if (!bound || listen(fd, 64) != 0) {
        *error = path + ": " + std::strerror(errno);
        close(fd);
        return nullptr;
    }
    return std::make_unique<PosixIpcServer>(fd, path, std::move(handler));
}
