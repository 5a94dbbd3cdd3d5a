// Command datagrams from the companion software through the status socket's
// handler, received the way the application reads them: at most
// STATUS_RECV_MAX bytes into a zeroed buffer, so the text ends at the first
// zero byte. The socket is not opened: its answers go nowhere, and with no
// board bound the commands reach the companion binding's empty side.
#include "FuzzSupport.h"

#include "CPlexaIPCSock.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CPlexaIPCSock sock;
    char buf[STATUS_RECV_MAX + 1];
    std::memset(buf, 0, sizeof buf);
    std::memcpy(buf, data, size < STATUS_RECV_MAX ? size : STATUS_RECV_MAX);
    sock.OnRecv(buf);
    if (buf[STATUS_RECV_MAX] != 0)
        fuzzsupport::Fail("the handler wrote past the datagram");
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::Start();
    return 0;
}
