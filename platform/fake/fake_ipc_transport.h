// A scriptable IpcTransport for unit tests: windows that exist or not, any call failing
// on its N-th use, a partner whose answers each test chooses, pauses recorded instead
// of slept, and a record of every call and of what is still held.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/ipc_transport.h"

class FakeIpcTransport : public IpcTransport {
  public:
    enum class Op {
        FindPartnerWindow,
        RegisterMessageNumber,
        AddAreaAtom,
        CreateAreaMapping,
        MapArea,
        DeliverAreaMessage,
    };

    // The partner: handles one delivered message and returns its result, or nullopt
    // for a delivery that fails (as a time-out or a vanished window would).
    using Partner = std::function<std::optional<std::int64_t>(
        std::uint32_t messageNumber, const std::string& areaName, std::span<std::uint8_t> area)>;

    static constexpr std::uint32_t kMessageNumber = 0xC123;
    static constexpr std::uint32_t kProcessNumber = 0x1A2B;

    FakeIpcTransport();

    // --- scripting ---
    void AddWindow(const std::string& className) { m_windows.insert(className); }
    void RemoveWindow(const std::string& className) { m_windows.erase(className); }
    // The n-th call (1-based, counted from construction) of `op` fails.
    void FailCall(Op op, int n) { m_failures[op].insert(n); }
    // Every call of `op` from the n-th on fails, until StopFailing.
    void FailCallsFrom(Op op, int n) { m_failFrom[op] = n; }
    // Calls of `op` to come succeed again.
    void StopFailing(Op op) {
        m_failures.erase(op);
        m_failFrom.erase(op);
    }
    // CreateAreaMapping reports the name as in use (and returns a handle, as win32 does).
    void SetMappingNameInUse(bool inUse) { m_mappingNameInUse = inUse; }
    void SetPartner(Partner partner) { m_partner = std::move(partner); }
    // The error code a failed delivery leaves for LastSystemError.
    void SetDeliveryError(std::uint32_t code) { m_deliveryError = code; }

    // --- records ---
    const std::vector<std::uint32_t>& Pauses() const { return m_pauses; }
    int Calls(Op op) const;
    const std::vector<std::string>& AtomNames() const { return m_atomNamesAdded; }
    const std::vector<std::string>& ClassesLookedUp() const { return m_classesLookedUp; }
    // Windows, atoms, mappings and views handed out and not yet given back.
    int ResourcesHeld() const;
    // The area as mapped, for inspecting what the session wrote.
    std::span<std::uint8_t> Area() { return m_area; }

    // --- IpcTransport ---
    IpcWindow FindPartnerWindow(const char* className) override;
    void ReleasePartnerWindow(IpcWindow window) override;
    std::uint32_t RegisterMessageNumber(const char* name) override;
    std::uint32_t CurrentProcessNumber() override { return kProcessNumber; }
    std::uint16_t AddAreaAtom(const char* name) override;
    void DeleteAreaAtom(std::uint16_t atom) override;
    MappingResult CreateAreaMapping(const char* name, std::uint32_t size) override;
    std::uint8_t* MapArea(IpcMapping mapping) override;
    void UnmapArea(std::uint8_t* view) override;
    void CloseAreaMapping(IpcMapping mapping) override;
    bool DeliverAreaMessage(IpcWindow window, std::uint32_t messageNumber, std::uint16_t atom,
                            std::uint32_t lParam, std::uint32_t timeoutMs,
                            std::int64_t* result) override;
    std::uint32_t LastSystemError() override { return m_lastError; }
    void PauseMilliseconds(std::uint32_t ms) override { m_pauses.push_back(ms); }

  private:
    // Counts the call and says whether it is scripted to fail.
    bool CallFails(Op op);

    std::set<std::string> m_windows;
    std::map<Op, std::set<int>> m_failures;
    std::map<Op, int> m_failFrom;
    std::map<Op, int> m_calls;
    bool m_mappingNameInUse = false;
    Partner m_partner;
    std::uint32_t m_deliveryError = 0;
    std::uint32_t m_lastError = 0;

    std::vector<std::uint32_t> m_pauses;
    std::vector<std::string> m_atomNamesAdded;
    std::vector<std::string> m_classesLookedUp;

    std::set<IpcWindow> m_windowsHeld;
    std::map<std::uint16_t, std::string> m_atoms;
    std::map<IpcMapping, std::string> m_mappings;
    bool m_viewHeld = false;
    std::uintptr_t m_nextHandle = 1;
    std::uint16_t m_nextAtom = 0xC000;
    std::vector<std::uint8_t> m_area;
};
