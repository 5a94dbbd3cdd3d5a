// The device interface every work thread uses to talk to its board, whatever
// the transport (HID, CP210x serial bridge, camera).
#ifndef SLATEWICK_CDEVICEBASE_H
#define SLATEWICK_CDEVICEBASE_H

#include "DeviceInfo.h"

class CDeviceBase {
public:
    // Copies the record (duplicating the path); the device is not opened.
    explicit CDeviceBase(const DeviceInfo& info);
    // Frees the path copy; does not close the transport (call Close first).
    virtual ~CDeviceBase();

    CDeviceBase(const CDeviceBase&) = delete;
    CDeviceBase& operator=(const CDeviceBase&) = delete;

    virtual bool Open() = 0;
    virtual bool Init() = 0;
    virtual void Close() = 0;
    // Framed I/O: the transport's report header is taken off or put in front.
    virtual int Read(void* buf, int len) = 0;
    virtual int Write(const void* buf, int len) = 0;
    // Unframed I/O; -1 where the transport has none.
    virtual int ReadRaw(void* buf, int len);
    virtual int WriteRaw(const void* buf, int len);
    virtual int SendFeatureReport(const void* buf, int len);
    // Writes the 8-byte start command CE 00 00 00 00 00 00 00.
    virtual int SendStartCommand();
    // True when `info` names this device's path.
    virtual bool IsSameDevice(const DeviceInfo* info);
    // Asks a board of a placeholder work type (30, 31, 32) for its variant
    // and corrects m_nWorkType and m_bHasHand; false at once when a read
    // fails, and false when no answer it understands came within
    // m_nDetectWindowMs.
    virtual bool DetectBoardType();
    // The watched image region of a camera device; nothing for the others.
    virtual void SetRegion(int xMax, int xMin, int yMin, int yMax);

    bool m_bHasHand;      // the board has side keys (from DetectBoardType)
    bool m_bReady;        // set by Init, cleared by Close; gates all I/O
    int m_nProductId;
    int m_nVendorId;
    int m_nKind;
    int m_nBaudRate;
    char* m_pDevPath;     // owned copy of the path (may be null)
    int m_nWorkType;      // may be changed by DetectBoardType
    int m_nReserved;
    int m_nTimeout;       // read time-out in milliseconds

    // How long DetectBoardType keeps asking, in milliseconds: a board may
    // stream pen reports before its answer, so the question is bounded by
    // time, not by a number of answers.
    static const int kDetectWindowMs = 2000;
    int m_nDetectWindowMs = kDetectWindowMs;

private:
    bool ApplyBoardAnswer(const unsigned char* answer);
};

// Creates the device for a table entry: kind 1 HID, 2 serial (CP210x
// bridge), 3 camera; null for any other kind. The caller owns it.
CDeviceBase* CreateDevice(const DeviceInfo& info);

#endif
