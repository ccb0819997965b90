// The Linux transport: a window of class C is a SOCK_SEQPACKET socket listening at
// D/C in the rendezvous directory, a message is one packet answered by one packet, an
// atom names the area inside this process only, and the area is POSIX shared memory.
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "platform/ipc_transport.h"
#include "platform/posix/posix_ipc_protocol.h"

namespace {

// How long connecting to a partner may block: as long as a message may wait for its
// answer. A partner that does not accept (hung, its queue full) would otherwise hold
// the caller without limit. The same limit bounds a message's send.
constexpr timeval kPartnerTimeout{2, 0};

// Window handles and mapping handles come from one counter, m_nextHandle, so they never have the
// same value. Each map below owns the descriptors or views it holds, and the destructor releases
// whatever is still open.
class PosixIpcTransport final : public IpcTransport {
  public:
    PosixIpcTransport() = default;
    PosixIpcTransport(const PosixIpcTransport&) = delete;
    PosixIpcTransport& operator=(const PosixIpcTransport&) = delete;

    // Connections are closed first, then views are unmapped before their mappings' descriptors
    // close. Every mapping this object created is also unlinked, which removes its name from the
    // shared-memory namespace.
    ~PosixIpcTransport() override {
        for (auto& [window, connection] : m_connections) close(connection.fd);
        for (auto& [view, size] : m_views) munmap(view, size);
        for (auto& [handle, mapping] : m_mappings) {
            close(mapping.fd);
            shm_unlink(mapping.shmName.c_str());
        }
    }

    // Each successful call opens a new connection with a new handle, even for a class already
    // found, and its sequence counter starts at 0. A class name that could leave the directory, or
    // a directory that is missing or fails the ownership checks, reports ENOENT.
    IpcWindow FindPartnerWindow(const char* className) override {
        const std::string directory = posix_ipc::RendezvousDirectory();
        std::string reason;
        if (!posix_ipc::IsUsableClassName(className) ||
            !posix_ipc::PrepareRendezvousDirectory(directory, false, &reason)) {
            m_lastError = ENOENT;
            return kNoIpcWindow;
        }
        const std::string path = directory + "/" + className;
        sockaddr_un address{};
        // sun_path must also hold the terminating zero, so a path exactly as long as sun_path is
        // refused.
        if (path.size() >= sizeof address.sun_path) {
            m_lastError = ENAMETOOLONG;
            return kNoIpcWindow;
        }
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

        const int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            m_lastError = static_cast<std::uint32_t>(errno);
            return kNoIpcWindow;
        }
        // A Unix-domain connect waits for room in the partner's queue for at most the
        // socket's send time-out; then it fails with EAGAIN.
        if (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kPartnerTimeout, sizeof kPartnerTimeout) !=
                0 ||
            connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            m_lastError = static_cast<std::uint32_t>(errno);
            close(fd);
            return kNoIpcWindow;
        }
        const IpcWindow window = m_nextHandle++;
        m_connections[window] = Connection{fd, 0};
        return window;
    }

    // A handle that is unknown or already released is ignored.
    void ReleasePartnerWindow(IpcWindow window) override {
        const auto it = m_connections.find(window);
        if (it == m_connections.end()) return;
        close(it->second.fd);
        m_connections.erase(it);
    }

    // The number is computed from the name alone, so every process gets the same one without any
    // shared registry.
    std::uint32_t RegisterMessageNumber(const char* name) override {
        return posix_ipc::RegisteredMessageNumber(name);
    }

    std::uint32_t CurrentProcessNumber() override { return static_cast<std::uint32_t>(getpid()); }

    // Takes the next free number from a cursor that wraps from 0xFFFF back to 0xC000, trying at
    // most all 0x4000 numbers. The result is 0 when the name is longer than 255 bytes or every
    // number is in use. The same name added twice gets two different atoms.
    std::uint16_t AddAreaAtom(const char* name) override {
        if (std::strlen(name) > 255) return 0;
        // Atoms live in 0xC000..0xFFFF, as Windows' string atoms do.
        for (std::uint32_t tried = 0; tried < 0x4000; ++tried) {
            const std::uint16_t atom = m_nextAtom;
            m_nextAtom = m_nextAtom == 0xFFFF ? 0xC000 : static_cast<std::uint16_t>(m_nextAtom + 1);
            if (m_atoms.count(atom) == 0) {
                m_atoms[atom] = name;
                return atom;
            }
        }
        return 0;
    }

    // Deleting an unknown atom does nothing. A later message that uses a deleted atom carries an
    // empty area name.
    void DeleteAreaAtom(std::uint16_t atom) override { m_atoms.erase(atom); }

    // The name gets the leading '/' that shm_open expects. O_EXCL makes an existing object of that
    // name a failure, flagged in the second field so the caller can tell a name in use from other
    // errors.
    MappingResult CreateAreaMapping(const char* name, std::uint32_t size) override {
        const std::string shmName = std::string("/") + name;
        const int fd = shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            m_lastError = static_cast<std::uint32_t>(errno);
            return {kNoIpcMapping, errno == EEXIST};
        }
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            m_lastError = static_cast<std::uint32_t>(errno);
            close(fd);
            // After a failed resize the new object is unlinked again, so no unsized object stays
            // behind under that name.
            shm_unlink(shmName.c_str());
            return {};
        }
        const IpcMapping mapping = m_nextHandle++;
        m_mappings[mapping] = Mapping{fd, size, shmName};
        return {mapping, false};
    }

    // Each call maps a new view of the whole object. Views are recorded by address so that
    // UnmapArea and the destructor know how long each one is.
    std::uint8_t* MapArea(IpcMapping mapping) override {
        const auto it = m_mappings.find(mapping);
        if (it == m_mappings.end()) return nullptr;
        void* view =
            mmap(nullptr, it->second.size, PROT_READ | PROT_WRITE, MAP_SHARED, it->second.fd, 0);
        if (view == MAP_FAILED) {
            m_lastError = static_cast<std::uint32_t>(errno);
            return nullptr;
        }
        auto* bytes = static_cast<std::uint8_t*>(view);
        m_views[bytes] = it->second.size;
        return bytes;
    }

    // Only addresses returned by MapArea are accepted; any other pointer is ignored.
    void UnmapArea(std::uint8_t* view) override {
        const auto it = m_views.find(view);
        if (it == m_views.end()) return;
        munmap(it->first, it->second);
        m_views.erase(it);
    }

    // Views already mapped stay usable until they are unmapped, even after the name is unlinked
    // and the descriptor closed.
    void CloseAreaMapping(IpcMapping mapping) override {
        const auto it = m_mappings.find(mapping);
        if (it == m_mappings.end()) return;
        close(it->second.fd);
        shm_unlink(it->second.shmName.c_str());
        m_mappings.erase(it);
    }

    // Sends one message packet, then waits up to timeoutMs for the answer that carries the same
    // sequence number. The packet holds the area's name as well as the atom, because the atom
    // means nothing outside this process. A false result with m_lastError 0 means no answer came
    // in time; any other false result leaves the errno.
    bool DeliverAreaMessage(IpcWindow window, std::uint32_t messageNumber, std::uint16_t atom,
                            std::uint32_t lParam, std::uint32_t timeoutMs,
                            std::int64_t* result) override {
        const auto connection = m_connections.find(window);
        if (connection == m_connections.end()) {
            m_lastError = EBADF;
            return false;
        }
        const int fd = connection->second.fd;
        posix_ipc::Message message;
        // Sequence numbers count per connection from 1, so an answer can be matched to its
        // message.
        message.sequence = ++connection->second.lastSequence;
        message.messageNumber = messageNumber;
        message.wParam = atom;
        message.lParam = lParam;
        const auto name = m_atoms.find(atom);
        if (name != m_atoms.end()) message.areaName = name->second;

        const std::vector<std::uint8_t> packet = posix_ipc::EncodeMessage(message);
        // MSG_NOSIGNAL turns a vanished partner into an EPIPE failure instead of a SIGPIPE. A send
        // that takes fewer bytes than the packet also counts as a failure.
        if (send(fd, packet.data(), packet.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(packet.size())) {
            m_lastError = static_cast<std::uint32_t>(errno);
            return false;
        }

        using Clock = std::chrono::steady_clock;
        // The time left is recomputed on every pass, so interruptions and skipped answers do not
        // stretch the wait. With timeoutMs 0 the deadline has already passed, and the first check
        // returns false before any poll.
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                m_lastError = 0;  // the partner did not answer: no system error to report
                return false;
            }
            pollfd ready{fd, POLLIN, 0};
            const int polled = poll(&ready, 1, static_cast<int>(left.count()));
            if (polled < 0 && errno == EINTR) continue;
            if (polled < 0) {
                m_lastError = static_cast<std::uint32_t>(errno);
                return false;
            }
            if (polled == 0) continue;  // the deadline check above ends the wait

            // A SOCK_SEQPACKET receive takes one whole packet and drops whatever does not fit in
            // 64 bytes; the decoder gets only the length received.
            std::uint8_t reply[64];
            const ssize_t got = recv(fd, reply, sizeof reply, 0);
            if (got == 0) {
                m_lastError = ECONNRESET;  // the partner has gone
                return false;
            }
            if (got < 0) {
                if (errno == EINTR) continue;
                m_lastError = static_cast<std::uint32_t>(errno);
                return false;
            }
            const auto answer = posix_ipc::DecodeAnswer({reply, static_cast<std::size_t>(got)});
            // A late answer to a message that timed out earlier is skipped.
            if (answer && answer->sequence == message.sequence) {
                *result = answer->result;
                return true;
            }
        }
    }

    // The error of the last failed call; a successful call leaves it unchanged.
    std::uint32_t LastSystemError() override { return m_lastError; }

    void PauseMilliseconds(std::uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }

  private:
    struct Connection {
        int fd;
        std::uint32_t lastSequence;
    };
    struct Mapping {
        int fd;
        std::uint32_t size;
        std::string shmName;
    };

    std::map<IpcWindow, Connection> m_connections;
    // Atom to area name, known only inside this process.
    std::map<std::uint16_t, std::string> m_atoms;
    std::map<IpcMapping, Mapping> m_mappings;
    // View address to the length that was mapped there.
    std::map<std::uint8_t*, std::size_t> m_views;
    std::uintptr_t m_nextHandle = 1;
    // The next atom to try; it always stays within 0xC000..0xFFFF.
    std::uint16_t m_nextAtom = 0xC000;
    std::uint32_t m_lastError = 0;
};

}  // namespace

// Each call builds an independent transport with its own handles, atoms and connections.
std::unique_ptr<IpcTransport> MakeSystemIpcTransport() {
    return std::make_unique<PosixIpcTransport>();
}
