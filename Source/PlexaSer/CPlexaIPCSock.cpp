/*
 * Binds a loopback UDP socket for the companion's commands and sends it status texts, all as
 * "#ZQ@..." datagrams. Open creates the framework socket, whose input events the application turns
 * into OnRecv calls on the main thread. OnRecv checks the prefix and matches the command name;
 * dual-mode arguments go into g_nDualParam before RunCommand reads them back. Commands act through
 * CCompanionBinding::Get().Control and the shared flags g_bSoftConnected and g_bInBoardFrame.
 * Every send goes through SendRaw, which writes to the raw descriptor taken in Open rather than to
 * the framework object.
 */
#include "CPlexaIPCSock.h"

#include "BoardTraits.h"
#include "CCompanionBinding.h"
#include "WorkControl.h"
#include "CPlexaApp.h"

#include <wx/app.h>
#include <wx/socket.h>
#include <wx/thread.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kStatusNames[] = {"DisConnect", "Connect", "EnableGuesture",
                                    "DisableGuesture", "IsStart"};

enum Command {
    CMD_START,
    CMD_CLOSE,
    CMD_START_DUAL_SPLIT,
    CMD_START_DUAL,
    CMD_SHUTDOWN_DUAL,
    CMD_WORK_RECT,
    CMD_EAREA,
    CMD_MOUSE,
    CMD_PEN,
    CMD_IN_BOARD_FRAME,
    CMD_NOT_IN_BOARD_FRAME,
    CMD_NONE
};

const char* const kCommandNames[] = {"Start",        "Close",    "StartDualSplit", "StartDual",
                                     "ShutDownDual", "WorkRect", "Earea",          "Mouse",
                                     "Pen",          "InBoardFrm", "NotInBoardFrm"};

// Where the arguments start: after "#ZQ@", the command name and one separator.
enum { ARG_DUAL_SPLIT = 19, ARG_DUAL = 14, ARG_WORK_RECT = 13 };

// True when `text` begins with all of `prefix`; the text may go on past it.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The decimal integer at `text`, 0 when none, clamped to the int range.
int ParseInt(const char* text, const char** end)
{
    // errno is cleared for strtol, but the result is judged only by whether any digits were read
    // and by the int clamp.
    char* stop = nullptr;
    errno = 0;
    long v = std::strtol(text, &stop, 10);
    if (end)
        *end = stop;
    if (stop == text)
        return 0;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The argument text at byte `at`, or "" when the datagram is shorter.
const char* ArgAt(const char* text, size_t len, size_t at)
{
    // At == len points at the terminator, so an argument missing after the separator reads as ""
    // and parses to 0.
    return at <= len ? text + at : "";
}

// The four commands that carry arguments are matched by prefix, and StartDualSplit must be tested
// before StartDual, which is a prefix of it; every other name must match exactly, by index into
// kCommandNames.
int Recognise(const char* body)
{
    if (StartsWith(body, "StartDualSplit"))
        return CMD_START_DUAL_SPLIT;
    if (StartsWith(body, "StartDual"))
        return CMD_START_DUAL;
    if (StartsWith(body, "ShutDownDual"))
        return CMD_SHUTDOWN_DUAL;
    if (StartsWith(body, "WorkRect"))
        return CMD_WORK_RECT;
    for (int i = 0; i < CMD_NONE; ++i)
        if (std::strcmp(body, kCommandNames[i]) == 0)
            return i;
    return CMD_NONE;
}

} // namespace

// Without an application object, nothing else would ever run the deferred destroy, so it is done
// at once.
void CPlexaIPCSock::SocketDestroyer::operator()(wxDatagramSocket* s) const
{
    // The framework's socket lives with the main loop that watches it; a
    // socket released on another thread is destroyed there.
    auto destroy = [s]() {
        s->Notify(false);
        s->Destroy();
    };
    if (wxIsMainThread() || !wxTheApp)
        destroy();
    else
        wxTheApp->CallAfter(destroy);
}

CPlexaIPCSock::CPlexaIPCSock() : m_nBoardType(-1), m_fd(-1) {}

CPlexaIPCSock::~CPlexaIPCSock() = default;

const char* CPlexaIPCSock::StyleName(int workType)
{
    const BoardTraits* traits = FindBoardTraits(workType);
    return traits ? traits->pszStyleName : nullptr;
}

bool CPlexaIPCSock::Open()
{
    // The socket layer is set up on the main thread (the IPC server's
    // sockets do it at start-up); other threads may not do it.
    if (wxIsMainThread())
        wxSocketBase::Initialize();
    // The address is first set to the local port for the bind and later switched to the peer port;
    // SendRaw builds its own loopback address.
    m_pAddr.reset(new wxIPV4address());
    // The companion runs on this host: listen on loopback only, so no other
    // machine can steer the driver.
    m_pAddr->Hostname("127.0.0.1");
    m_pAddr->Service(STATUS_LOCAL_PORT);
    m_pSocket.reset(new wxDatagramSocket(*m_pAddr, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR));
    m_pSocket->SetEventHandler(wxGetApp(), ID_UDP_INPUT);
    m_pSocket->SetNotify(wxSOCKET_INPUT_FLAG);
    m_pSocket->Notify(true);
    if (m_pSocket->IsOk()) {
        // Sends use this descriptor, so a failed bind leaves m_fd at -1 and every SendRaw returns
        // early.
        m_fd = static_cast<int>(m_pSocket->GetSocket());
        std::printf("**Quendor**SoftIPCSocket is ok >>0\n");
    } else {
        m_fd = -1;
        std::printf("**Quendor**SoftIPCSocket is not ok >>%d\n",
                    static_cast<int>(m_pSocket->LastError()));
    }
    std::fflush(stdout);
    m_pAddr->Service(STATUS_PEER_PORT);
    return true;
}

void CPlexaIPCSock::SendRaw(const void* data, int len)
{
    if (m_fd < 0 || !data || len <= 0)
        return;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(STATUS_PEER_PORT);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A lost datagram is not retried.
    (void)::sendto(m_fd, data, static_cast<size_t>(len), MSG_DONTWAIT,
                   reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

// Indexes 0..4 pick kStatusNames; anything else gives the bare "#ZQ". Only DisConnect and Connect
// carry the style, e.g. index 1 with style S gives "#ZQ@Connect@S". Returns snprintf's count.
int CPlexaIPCSock::FormatStatus(int index, int boardType, char* buf, int size)
{
    if (index < 0 || index > 4)
        return std::snprintf(buf, static_cast<size_t>(size), "#ZQ");
    const char* style = (index <= 1) ? StyleName(boardType) : nullptr;
    if (style)
        return std::snprintf(buf, static_cast<size_t>(size), "#ZQ@%s@%s", kStatusNames[index],
                             style);
    return std::snprintf(buf, static_cast<size_t>(size), "#ZQ@%s", kStatusNames[index]);
}

void CPlexaIPCSock::SendStatus(int index)
{
    char buf[50];
    int len = FormatStatus(index, m_nBoardType.load(), buf, sizeof buf);
    SendRaw(buf, len);
}

void CPlexaIPCSock::OnRecv(char* text)
{
    std::printf("**Quendor**OnRecv>>%s\n", text);
    std::fflush(stdout);
    size_t len = std::strlen(text);
    // Only the length and the second and third characters are checked; the command name is read
    // from offset 4, after "#ZQ@".
    if (len < 4 || text[1] != 'Z' || text[2] != 'Q')
        return;
    int command = Recognise(text + 4);
    // The argument offsets are 4 for "#ZQ@", plus the name, plus 1: "StartDualSplit" gives 4+14+1
    // = 19, "StartDual" 14, "WorkRect" 13.
    if (command == CMD_START_DUAL_SPLIT)
        g_nDualParam.store(ParseInt(ArgAt(text, len, ARG_DUAL_SPLIT), nullptr));
    else if (command == CMD_START_DUAL)
        g_nDualParam.store(ParseInt(ArgAt(text, len, ARG_DUAL), nullptr));
    if (command == CMD_WORK_RECT)
        OnWorkRect(ArgAt(text, len, ARG_WORK_RECT));
    else if (command != CMD_NONE)
        RunCommand(command);
}

void CPlexaIPCSock::OnWorkRect(const char* args)
{
    // "x,y,width,height"; a missing value counts as 0.
    int v[4] = {0, 0, 0, 0};
    // Parsing stops at the first missing number or a missing comma after one of the first three,
    // leaving the rest 0.
    const char* p = args;
    for (int i = 0; i < 4; ++i) {
        const char* end = p;
        v[i] = ParseInt(p, &end);
        if (end == p || (i < 3 && *end != ','))
            break;
        p = end + 1;
    }
    // The split line is the rectangle's horizontal middle: "100,0,1920,1080" gives 100 + 960 =
    // 1060, widened to 64 bits and clamped so a huge x plus width cannot overflow.
    long long mid = static_cast<long long>(v[0]) + v[2] / 2;
    int middle = static_cast<int>(mid > INT_MAX ? INT_MAX : (mid < INT_MIN ? INT_MIN : mid));
    std::printf("str=%s  (%d, %d, %d, %d) mid = %d\n", args, v[0], v[1], v[2], v[3], middle);
    std::fflush(stdout);
    CCompanionBinding::Get().Control(CONTROL_SPLIT_X, middle);
    std::printf("hehe3\n");
    std::fflush(stdout);
}

void CPlexaIPCSock::RunCommand(int command)
{
    CCompanionBinding& binding = CCompanionBinding::Get();
    switch (command) {
    case CMD_START:
        g_bSoftConnected.store(true);
        // The companion is answered with Connect when the board type has a style name, otherwise
        // with DisConnect.
        SendStatus(StyleName(m_nBoardType.load()) ? 1 : 0);
        break;
    case CMD_CLOSE:
        g_bSoftConnected.store(false);
        binding.Control(CONTROL_DUAL_OFF, 0);
        break;
    case CMD_START_DUAL_SPLIT:
        // g_nDualParam was stored by OnRecv just before this call, from the same datagram.
        binding.Control(CONTROL_DUAL_SPLIT, g_nDualParam.load());
        std::printf("hehe2\n");
        std::fflush(stdout);
        break;
    case CMD_START_DUAL:
        binding.Control(CONTROL_DUAL, g_nDualParam.load());
        std::printf("hehe1\n");
        std::fflush(stdout);
        break;
    case CMD_SHUTDOWN_DUAL:
        binding.Control(CONTROL_DUAL_OFF, 0);
        break;
    case CMD_IN_BOARD_FRAME:
        g_bInBoardFrame.store(true);
        break;
    case CMD_NOT_IN_BOARD_FRAME:
        g_bInBoardFrame.store(false);
        break;
    default: // "Earea", "Mouse", "Pen" change nothing here
        break;
    }
}
