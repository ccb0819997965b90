// Two network namespaces of the caller's own, the bridge's side and a peer's side, joined
// by a veth pair, for tests and benchmarks of what crosses a real network: a peer whose
// link goes down, another machine's address. Private addresses inside them only:
// 10.231.0.1 on the bridge's side, 10.231.0.2 on the peer's. Made and removed with
// iproute2's `ip`; needs root. Linux only.
//
// Threads: one thread makes, uses and removes a pair; OnBridgeSide and OnPeerSide run
// their work on threads of their own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "testing/child_process.h"

class NamespacePair {
  public:
    static constexpr std::uint32_t kBridgeAddress = 0x0AE70001;  // 10.231.0.1
    static constexpr std::uint32_t kPeerAddress = 0x0AE70002;    // 10.231.0.2

    // Makes the pair, named after `label` and this process. nullptr, with the reason in
    // *why, when this machine cannot (not root, no `ip`, no namespaces).
    static std::unique_ptr<NamespacePair> Make(const std::string& label, std::string* why);
    ~NamespacePair();
    NamespacePair(const NamespacePair&) = delete;
    NamespacePair& operator=(const NamespacePair&) = delete;

    // Runs `work` on a thread of its own inside the bridge's (the peer's) namespace and
    // waits for it. Sockets it opens belong to that side for good, and threads it starts
    // begin there. False, without running it, when the thread cannot enter.
    bool OnBridgeSide(const std::function<void()>& work) const;
    bool OnPeerSide(const std::function<void()>& work) const;

    // The link goes down (nothing passes either way, and neither side is told) or comes
    // up again. False when `ip` fails.
    bool SetLinkUp(bool up) const;

    // Runs `ip -n <the bridge's namespace> arguments...`, e.g. {"addr", "add",
    // "169.254.7.7/16", "dev", BridgeLink()}. False when `ip` fails.
    bool IpOnBridgeSide(std::vector<std::string> arguments) const;
    // The name of the bridge's end of the veth pair.
    const std::string& BridgeLink() const { return m_bridgeLink; }

    // `options` run inside the bridge's (the peer's) namespace, through `ip netns exec`.
    ChildOptions InBridgeNamespace(ChildOptions options) const;
    ChildOptions InPeerNamespace(ChildOptions options) const;

  private:
    explicit NamespacePair(const std::string& stem);
    static bool Ip(const std::vector<std::string>& arguments, std::string* why);
    bool Enter(const std::string& name, const std::function<void()>& work) const;
    ChildOptions In(const std::string& name, ChildOptions options) const;

    const std::string m_bridge;  // the namespaces
    const std::string m_peer;
    const std::string m_bridgeLink;  // the veth pair's ends
    const std::string m_peerLink;
};
