// Serial boards: the device operations mapped onto libkadmo's CP210x layer.
#include "CDeviceCom.h"

#include <kadmo.h>

#include <cstdio>

CDeviceCom::CDeviceCom(const DeviceInfo& info) : CDeviceBase(info), m_hPort(nullptr)
{
}

CDeviceCom::~CDeviceCom()
{
    if (m_hPort)
        cp210x_close(m_hPort);
}

bool CDeviceCom::Open()
{
    // An existing handle is kept, so a second Open does not open another bridge.
    if (!m_hPort)
        m_hPort = cp210x_open((unsigned short)m_nVendorId, (unsigned short)m_nProductId, nullptr);
    return m_hPort != nullptr;
}

bool CDeviceCom::Init()
{
    if (!m_hPort)
        return false;
    // The UART is enabled before the line is read and set.
    cp210x_set_IFC(m_hPort, 1);
    unsigned flags = 0;
    cp210x_get_termios(m_hPort, &flags);
    // Only the kLineClear bits are dropped and the kLineSet bits added; every other current flag
    // survives.
    flags = (flags & ~kLineClear) | kLineSet;
    // A refused speed leaves the bridge as it was; the board may still talk.
    cp210x_set_termios(m_hPort, flags, (unsigned)m_nBaudRate);
    // Ready is set whatever the bridge calls returned.
    m_bReady = true;
    return true;
}

void CDeviceCom::Close()
{
    // Cleared first, so Read and Write refuse even when no port was open.
    m_bReady = false;
    if (!m_hPort)
        return;
    cp210x_close(m_hPort);
    m_hPort = nullptr;
    std::printf("[Server].........com closed!\n");
    std::fflush(stdout);
}

int CDeviceCom::Read(void* buf, int len)
{
    if (!m_hPort || !m_bReady) {
        std::printf("[Server]can not read:com not open or init\n");
        std::fflush(stdout);
        // -2 lets the caller tell "not open or ready" from a bridge failure (-1).
        return -2;
    }
    // A negative len is refused before the size_t cast, where -1 would become a huge count.
    if (!buf || len < 0)
        return -1;
    return cp210x_read(m_hPort, static_cast<unsigned char*>(buf), (size_t)len);
}

int CDeviceCom::Write(const void* buf, int len)
{
    if (!m_hPort || !m_bReady) {
        std::printf("[Server]can not write:com not open or init\n");
        std::fflush(stdout);
        return -1;
    }
    if (!buf || len < 0)
        return -1;
    return cp210x_write(m_hPort, static_cast<const unsigned char*>(buf), (size_t)len);
}
