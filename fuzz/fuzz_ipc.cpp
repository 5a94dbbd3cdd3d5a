// IPC topics and items from the companion software through the server's
// accept handler and the connection's handlers, called in-process the way
// the framework calls them when a client's request arrives: accept with a
// topic, start- and stop-advise with an item, request, poke, execute and
// disconnect. No socket is opened: the connections have none, so their
// advises go nowhere and closing them tells no peer.
//
// The commands reach a real board: the companion binding in use forwards to
// a board class of the table (chosen by the input), bound to the in-process
// fake device with the recording pointer injector, so a hostile item's
// number reaches the board's calibration, side-key and speed handling.
//
// The camera-viewer topic is not tried: its accept waits two seconds for
// the camera to be let go, which would only slow the run.
//
// Input: board, then steps: an operation byte and its texts (a length byte
// and that many bytes; a topic byte below 0x80 picks a known topic).
#include "FuzzBoards.h"
#include "FuzzSupport.h"

#include "FakeDevice.h"

#include "CCompanionBinding.h"
#include "CPlexaDriverIPC.h"
#include "CPlexaWorkBase.h"
#include "MyConnection.h"
#include "WorkControl.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using fuzzsupport::Input;

// Steers one board of the table directly, as the application's binding
// steers the bound worker.
class BoardBinding : public CCompanionBinding {
public:
    CPlexaWorkBase* work = nullptr;
    bool IsBound() override { return work != nullptr; }
    int WorkType() override { return work ? work->DeviceWorkType() : -1; }
    bool Control(int command, int arg) override { return work && work->Control(command, arg); }
    void ReleaseBoard() override {}
    void RescanVideo() override {}
};

BoardBinding* g_binding = nullptr;

std::vector<fuzzsupport::BoundBoard>& Boards()
{
    return fuzzsupport::BindEveryBoard([](int workType) {
        return new testkit::FakeDevice(std::make_shared<testkit::FakeDeviceState>(),
                                       "/sys/devices/fuzz/board:1.0", workType);
    });
}

wxString Text(Input& in)
{
    const size_t len = in.Byte();
    const size_t take = len < in.Left() ? len : in.Left();
    std::string bytes(reinterpret_cast<const char*>(in.Here()), take);
    in.Skip(take);
    // The framework's strings arrive as UTF-8; bytes that are not UTF-8 are
    // still a text to the handlers (each byte one character).
    wxString s = wxString::FromUTF8(bytes.data(), bytes.size());
    if (s.empty() && !bytes.empty())
        s = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return s;
}

wxString Topic(Input& in)
{
    static const char* const known[] = {"Orient",   "SideKey",    "PENSET", "PENTRAYSET",
                                        "DriversSet", "SetSpeed", "Unknown", ""};
    const uint8_t pick = in.Byte();
    if (pick < 0x80)
        return known[pick % (sizeof known / sizeof known[0])];
    wxString t = Text(in);
    return t == "CAMVIEWER" ? wxString("Orient") : t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CPlexaDriverIPC server;
    Input in(data, size);
    fuzzsupport::BoundBoard& b = Boards()[in.Byte() % Boards().size()];
    // One run in eight has no board bound.
    g_binding->work = (in.Byte() & 7) == 0 ? nullptr : b.work;
    fuzzsupport::ResetMode(b.work);

    wxString topic;
    for (int steps = 0; in.Left() > 0 && steps < 64; ++steps) {
        const uint8_t op = in.Byte();
        MyConnection* conn = server.GetConnection();
        switch (op % 8) {
        case 0:
            topic = Topic(in);
            if (server.OnAcceptConnection(topic) != server.GetConnection())
                fuzzsupport::Fail("accept returned a connection the server does not keep");
            // The framework would now hand the accepted connection its
            // socket; here it has none, and is marked so that closing it
            // does not try to tell a peer.
            if (MyConnection* accepted = server.GetConnection())
                accepted->SetConnected(false);
            break;
        case 1: {
            wxString item = Text(in);
            if (conn) {
                bool taken = conn->OnStartAdvise(topic, item);
                if (taken && conn->GetItem() != item)
                    fuzzsupport::Fail("an accepted start-advise did not keep its item");
            }
            break;
        }
        case 2: {
            wxString item = Text(in);
            if (conn)
                conn->OnStopAdvise(topic, item);
            break;
        }
        case 3: {
            wxString item = Text(in);
            size_t n = 0;
            if (conn)
                conn->OnRequest(topic, item, &n, wxIPC_TEXT);
            break;
        }
        case 4: {
            wxString item = Text(in);
            wxString value = Text(in);
            if (conn)
                conn->OnPoke(topic, item, value.utf8_str().data(), value.utf8_str().length(),
                             wxIPC_TEXT);
            break;
        }
        case 5: {
            wxString value = Text(in);
            if (conn)
                conn->OnExecute(topic, value.utf8_str().data(), value.utf8_str().length(),
                                wxIPC_TEXT);
            break;
        }
        case 6:
            if (conn)
                conn->OnDisconnect();
            break;
        default:
            // A worker's advise while the connection may or may not exist.
            server.AdviseText(Text(in));
            break;
        }
    }
    server.CloseConnection();
    fuzzsupport::ResetMode(b.work);
    fuzzsupport::DropLeftovers(b);
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    Boards();
    auto binding = std::make_unique<BoardBinding>();
    g_binding = binding.get();
    CCompanionBinding::InstallForTest(std::move(binding));
    return 0;
}
