/*
 * Carries out the scripted IpcTransport. Each call counts itself and may fail as scripted. Windows
 * and mappings take handles from one shared counter. A delivery reaches the partner only for a
 * held window, a known atom and a set partner, and the partner gets the current area's bytes.
 */
#include "platform/fake/fake_ipc_transport.h"

FakeIpcTransport::FakeIpcTransport() = default;

bool FakeIpcTransport::CallFails(Op op) {
    // Every call is counted, even one that then fails, so the N-th call means the N-th attempt.
    // With FailCallsFrom(op, 3), calls 1 and 2 succeed and calls 3 onward fail.
    const int n = ++m_calls[op];
    const auto from = m_failFrom.find(op);
    return (from != m_failFrom.end() && n >= from->second) || m_failures[op].count(n) != 0;
}

int FakeIpcTransport::Calls(Op op) const {
    const auto it = m_calls.find(op);
    return it == m_calls.end() ? 0 : it->second;
}

int FakeIpcTransport::ResourcesHeld() const {
    // The view counts once however often MapArea succeeded, since UnmapArea clears a single flag.
    return static_cast<int>(m_windowsHeld.size() + m_atoms.size() + m_mappings.size()) +
           (m_viewHeld ? 1 : 0);
}

IpcWindow FakeIpcTransport::FindPartnerWindow(const char* className) {
    // Noted before any failure, so ClassesLookedUp lists failed lookups too.
    m_classesLookedUp.emplace_back(className);
    if (CallFails(Op::FindPartnerWindow) || m_windows.count(className) == 0) return kNoIpcWindow;
    const IpcWindow window = m_nextHandle++;
    m_windowsHeld.insert(window);
    return window;
}

void FakeIpcTransport::ReleasePartnerWindow(IpcWindow window) {
    m_windowsHeld.erase(window);
}

std::uint32_t FakeIpcTransport::RegisterMessageNumber(const char*) {
    return CallFails(Op::RegisterMessageNumber) ? 0 : kMessageNumber;
}

std::uint16_t FakeIpcTransport::AddAreaAtom(const char* name) {
    if (CallFails(Op::AddAreaAtom)) return 0;
    m_atomNamesAdded.emplace_back(name);
    const std::uint16_t atom = m_nextAtom++;
    m_atoms[atom] = name;
    return atom;
}

void FakeIpcTransport::DeleteAreaAtom(std::uint16_t atom) {
    m_atoms.erase(atom);
}

IpcTransport::MappingResult FakeIpcTransport::CreateAreaMapping(const char* name,
                                                                std::uint32_t size) {
    if (CallFails(Op::CreateAreaMapping)) return {};
    const IpcMapping mapping = m_nextHandle++;
    m_mappings[mapping] = name;
    // Each new mapping replaces the one area with `size` zero bytes.
    m_area.assign(size, 0);
    return {mapping, m_mappingNameInUse};
}

std::uint8_t* FakeIpcTransport::MapArea(IpcMapping mapping) {
    if (CallFails(Op::MapArea) || m_mappings.count(mapping) == 0) return nullptr;
    m_viewHeld = true;
    return m_area.data();
}

void FakeIpcTransport::UnmapArea(std::uint8_t*) {
    m_viewHeld = false;
}

void FakeIpcTransport::CloseAreaMapping(IpcMapping mapping) {
    m_mappings.erase(mapping);
}

bool FakeIpcTransport::DeliverAreaMessage(IpcWindow window, std::uint32_t messageNumber,
                                          std::uint16_t atom, std::uint32_t, std::uint32_t,
                                          std::int64_t* result) {
    const auto name = m_atoms.find(atom);
    std::optional<std::int64_t> answer;
    if (!CallFails(Op::DeliverAreaMessage) && m_windowsHeld.count(window) != 0 &&
        name != m_atoms.end() && m_partner) {
        answer = m_partner(messageNumber, name->second, m_area);
    }
    // A scripted failure, an unknown window or atom, no partner, or the partner's nullopt all
    // leave the scripted delivery error and return false.
    if (!answer) {
        m_lastError = m_deliveryError;
        return false;
    }
    *result = *answer;
    return true;
}
