/*
 * Checks the text shown in the status window. ComposeStatusText joins the client count, an empty
 * line, the FSUIPC link state and, when given, a line about clients. ClientsLine picks that last
 * line from the listener's state: where clients connect while it listens, or else why they cannot.
 * Every ClientsLine case is given the same system error text, so the rows show which states quote
 * it and how it is trimmed.
 */
#include "app/status_text.h"

#include <gtest/gtest.h>

#include "tests/support/case_name.h"

namespace {

using Addresses = std::optional<std::vector<std::uint32_t>>;

// The count is printed as given, even when it is negative, and leaving out the third argument
// leaves no trailing empty lines.
TEST(StatusTextTest, CountThenAnEmptyLineThenTheLinkStateThenTheLineAboutClients) {
    EXPECT_EQ(ComposeStatusText(0, true), "0 client(s) connected.\n\nFSUIPC connected");
    EXPECT_EQ(
        ComposeStatusText(12, true, "Clients connect to 10.0.0.5, port 5193."),
        "12 client(s) connected.\n\nFSUIPC connected\n\nClients connect to 10.0.0.5, port 5193.");
    EXPECT_EQ(ComposeStatusText(-1, false),
              "-1 client(s) connected.\n\nWaiting for FSUIPC connection");
}

const Addresses kOne = std::vector<std::uint32_t>{0xC0A80114};

// One row: the listener report, the addresses (nullopt when not read yet, an empty vector when
// there is no network), and the expected line ("" for none).
struct ClientsLineCase {
    const char* name;
    // The ClientLimit row passes three values, and its third (256) is the count quoted in the
    // line.
    ListenerReport report;
    Addresses addresses;
    std::string line;
};

class ClientsLineTest : public ::testing::TestWithParam<ClientsLineCase> {};

// While the listener listens, the line names where clients on other PCs connect, at most
// three addresses and the port; otherwise the reason takes its place.
TEST_P(ClientsLineTest, SaysWhereClientsConnectOrWhyTheyCannot) {
    // The error text is quoted only for the socket, bind and listen failures, with its period and
    // "\r\n" dropped: "Access denied.\r\n" becomes "(Access denied)". PortInUse has its own
    // wording and ignores both the text and its code.
    EXPECT_EQ(ClientsLine(GetParam().report, "Access denied.\r\n", GetParam().addresses),
              GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClientsLineTest,
    ::testing::Values(
        ClientsLineCase{"NotReadYet",
                        {ListenerState::kListening},
                        std::nullopt,
                        "Clients connect to this PC's network address, port 5193."},
        ClientsLineCase{"NoNetwork",
                        {ListenerState::kListening},
                        std::vector<std::uint32_t>{},
                        "Only clients on this PC can connect (no network): 127.0.0.1, port 5193."},
        ClientsLineCase{"One",
                        {ListenerState::kListening},
                        kOne,
                        "Clients connect to 192.168.1.20, port 5193."},
        ClientsLineCase{"Two",
                        {ListenerState::kListening},
                        std::vector<std::uint32_t>{0x01020304, 0xFFFFFFFE},
                        "Clients connect to 1.2.3.4 or 255.255.255.254, port 5193."},
        ClientsLineCase{"Three",
                        {ListenerState::kListening},
                        std::vector<std::uint32_t>{0xC0A80114, 0x0A000005, 0xAC100009},
                        "Clients connect to 192.168.1.20, 10.0.0.5 or 172.16.0.9, port 5193."},
        ClientsLineCase{"MoreThanThree",
                        {ListenerState::kListening},
                        std::vector<std::uint32_t>{0xC0A80114, 0x0A000005, 0xAC100009, 0x0A000006},
                        "Clients connect to 192.168.1.20, 10.0.0.5 or 172.16.0.9, port 5193."},
        ClientsLineCase{"Stopped", {ListenerState::kStopped}, kOne, ""},
        ClientsLineCase{"Starting",
                        {ListenerState::kStarting},
                        kOne,
                        "Clients cannot connect yet: the bridge is opening TCP port 5193."},
        ClientsLineCase{"PortInUse",
                        {ListenerState::kPortInUse, 98},
                        kOne,
                        "Clients cannot connect: TCP port 5193 is in use by another program."},
        ClientsLineCase{"SocketFailed",
                        {ListenerState::kSocketFailed, 24},
                        kOne,
                        "Clients cannot connect: TCP port 5193 cannot be opened (Access denied)."},
        ClientsLineCase{"BindFailed",
                        {ListenerState::kBindFailed, 13},
                        kOne,
                        "Clients cannot connect: TCP port 5193 cannot be opened (Access denied)."},
        ClientsLineCase{"ListenFailed",
                        {ListenerState::kListenFailed, 22},
                        kOne,
                        "Clients cannot connect: TCP port 5193 cannot be opened (Access denied)."},
        ClientsLineCase{"NoListenerThread",
                        {ListenerState::kNoListenerThread},
                        kOne,
                        "Clients cannot connect: the bridge could not start its listener."},
        ClientsLineCase{"NoSessionThread",
                        {ListenerState::kNoSessionThread},
                        kOne,
                        "Clients cannot connect: the bridge cannot start a thread for a client "
                        "(it tries again with each one)."},
        ClientsLineCase{"ClientLimit",
                        {ListenerState::kClientLimit, 0, 256},
                        kOne,
                        "Clients cannot connect: 256 clients are connected, the most the bridge "
                        "serves at once."}),
    CaseName());

}  // namespace
