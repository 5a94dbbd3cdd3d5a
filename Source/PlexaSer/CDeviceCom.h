// A board behind a CP210x USB-to-serial bridge, reached through libkadmo:
// the bridge is opened by its ids, its line set to the entry's speed with
// 8 data bits, no parity, one stop bit and no flow control, and the board's
// bytes read and written as they come.
#ifndef SLATEWICK_CDEVICECOM_H
#define SLATEWICK_CDEVICECOM_H

#include "CDeviceBase.h"

struct cp210x_device;

class CDeviceCom : public CDeviceBase {
public:
    explicit CDeviceCom(const DeviceInfo& info);
    // Closes a port still open (without the closing message).
    ~CDeviceCom() override;

    // Opens the first bridge with the entry's vendor and product ids.
    bool Open() override;
    // Enables the bridge's UART and sets the line (see kLineClear, kLineSet)
    // at m_nBaudRate; the device is ready afterwards.
    bool Init() override;
    void Close() override;
    // One queued packet, at most `len` bytes, waiting up to 500 ms: the
    // count, 0 on time-out, -1 when the bridge is gone; -2 when the device is
    // not open and ready.
    int Read(void* buf, int len) override;
    // The bytes accepted by the bridge (a leading 0 byte is not sent but
    // counted); -1 when the device is not open and ready or on failure.
    int Write(const void* buf, int len) override;

    // Line flags Init clears (data bits, two stop bits, receiver, parity and
    // odd parity, local line, RTS/CTS) and sets (8 data bits, receiver on,
    // local line: modem lines ignored); other flag bits are kept.
    static const unsigned kLineClear = 0x80000BF0u;
    static const unsigned kLineSet = 0x000008B0u;

    cp210x_device* m_hPort;  // owned; null when closed
};

#endif
