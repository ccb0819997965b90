/*
 * Builds the namespace pair with a chain of `ip` commands, each run to its end by RunChild, and
 * removes it again in the destructor. Work is run inside a namespace by a fresh thread that calls
 * setns, since setns moves only the calling thread, and child programs are put inside by wrapping
 * them in `ip netns exec`.
 */
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <thread>

#include "testing/network_namespaces.h"

namespace {

constexpr int kIpTimeoutMs = 30000;

std::string IpProgram() {
    for (const char* path : {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"}) {
        // The first executable among these fixed paths; an empty result means none, which Make
        // checks before running any command.
        if (access(path, X_OK) == 0) return path;
    }
    return "";
}

}  // namespace

NamespacePair::NamespacePair(const std::string& stem)
    : m_bridge(stem + "b"), m_peer(stem + "p"), m_bridgeLink(stem + "B"), m_peerLink(stem + "P") {}

bool NamespacePair::Ip(const std::vector<std::string>& arguments, std::string* why) {
    ChildOptions options;
    options.program = IpProgram();
    options.arguments = arguments;
    const ChildResult result = RunChild(options, kIpTimeoutMs);
    // Success needs both a start and exit code 0; a program that could not start reports its
    // reason through errorOutput.
    if (result.started && result.exitCode == 0) return true;
    if (why != nullptr) {
        *why = "ip";
        for (const std::string& argument : arguments) *why += " " + argument;
        *why += " failed: " + result.errorOutput;
    }
    return false;
}

std::unique_ptr<NamespacePair> NamespacePair::Make(const std::string& label, std::string* why) {
    if (geteuid() != 0) {
        *why = "network namespaces need root";
        return nullptr;
    }
    if (IpProgram().empty()) {
        *why = "iproute2's ip is not installed";
        return nullptr;
    }
    // Interface names have at most 15 characters.
    const std::string stem = "fsv" + label.substr(0, 3) + std::to_string(getpid() % 100000);
    // The stem has at most 11 characters before its one-letter suffix: label "loss" and pid
    // 1234567 give "fsvlos34567", then "fsvlos34567B" for the bridge's link.
    std::unique_ptr<NamespacePair> pair(new NamespacePair(stem));
    const std::string& bridgeLink = pair->m_bridgeLink;
    const std::string& peerLink = pair->m_peerLink;
    // && stops at the first failing step, whose message is left in *why.
    const bool made =
        Ip({"netns", "add", pair->m_bridge}, why) && Ip({"netns", "add", pair->m_peer}, why) &&
        Ip({"link", "add", bridgeLink, "netns", pair->m_bridge, "type", "veth", "peer", "name",
            peerLink, "netns", pair->m_peer},
           why) &&
        Ip({"-n", pair->m_bridge, "addr", "add", "10.231.0.1/24", "dev", bridgeLink}, why) &&
        Ip({"-n", pair->m_peer, "addr", "add", "10.231.0.2/24", "dev", peerLink}, why) &&
        Ip({"-n", pair->m_bridge, "link", "set", "lo", "up"}, why) &&
        Ip({"-n", pair->m_peer, "link", "set", "lo", "up"}, why) &&
        Ip({"-n", pair->m_bridge, "link", "set", bridgeLink, "up"}, why) &&
        Ip({"-n", pair->m_peer, "link", "set", peerLink, "up"}, why);
    return made ? std::move(pair) : nullptr;  // a half-made pair is removed as it goes
}

// why is null in both calls, so deleting a namespace that was never made fails without a report.
NamespacePair::~NamespacePair() {
    // Removing a namespace removes its end of the veth pair, and with it the other end.
    Ip({"netns", "del", m_bridge}, nullptr);
    Ip({"netns", "del", m_peer}, nullptr);
}

bool NamespacePair::Enter(const std::string& name, const std::function<void()>& work) const {
    bool entered = false;
    std::thread inside([&] {
        const int handle = open(("/var/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
        if (handle < 0) return;
        // Written on the inner thread and read only after join, which orders the two.
        entered = setns(handle, CLONE_NEWNET) == 0;
        close(handle);
        if (entered) work();
    });
    inside.join();
    return entered;
}

bool NamespacePair::OnBridgeSide(const std::function<void()>& work) const {
    return Enter(m_bridge, work);
}

bool NamespacePair::OnPeerSide(const std::function<void()>& work) const {
    return Enter(m_peer, work);
}

bool NamespacePair::SetLinkUp(bool up) const {
    // Switches only the peer's end of the veth pair.
    return Ip({"-n", m_peer, "link", "set", m_peerLink, up ? "up" : "down"}, nullptr);
}

bool NamespacePair::IpOnBridgeSide(std::vector<std::string> arguments) const {
    arguments.insert(arguments.begin(), {"-n", m_bridge});
    return Ip(arguments, nullptr);
}

ChildOptions NamespacePair::In(const std::string& name, ChildOptions options) const {
    // E.g. program P with arguments {"-a"} becomes ip with {"netns", "exec", name, P, "-a"}; the
    // insert reads program before it is replaced.
    options.arguments.insert(options.arguments.begin(), {"netns", "exec", name, options.program});
    options.program = IpProgram();
    return options;
}

ChildOptions NamespacePair::InBridgeNamespace(ChildOptions options) const {
    return In(m_bridge, std::move(options));
}

ChildOptions NamespacePair::InPeerNamespace(ChildOptions options) const {
    return In(m_peer, std::move(options));
}
