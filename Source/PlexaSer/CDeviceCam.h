// A camera board's device: the USB camera watching the writing surface.
// Open starts the capture (320 x 240, 90 frames a second asked for) and the
// processing thread that finds the pen spots; Read hands out one 24-byte pen
// record at a time (six host-order ints: x1, y1, state1, x2, y2, state2,
// positions in tenths of a camera pixel); SetRegion tells the processing
// which part of the picture to watch.
//
// Threads: Open and Close run on the thread that creates or destroys the
// device, Read on the work thread that owns it, SetRegion on the work
// thread. Close joins the processing thread before the camera goes, so the
// camera is never deleted under a capture.
#ifndef SLATEWICK_CDEVICECAM_H
#define SLATEWICK_CDEVICECAM_H

#include "CDeviceBase.h"

class CameraV4L2;
class CProcessImage;
class CVideoDeviceIo;

class CDeviceCam : public CDeviceBase {
public:
    // The size of one pen record.
    static const int RECORD_LEN = 6 * static_cast<int>(sizeof(int));

    // `io` carries the camera's system calls (null: the kernel's).
    explicit CDeviceCam(const DeviceInfo& info, CVideoDeviceIo* io = nullptr);
    ~CDeviceCam() override;

    // Without a path: true, and neither camera nor thread is started.
    bool Open() override;
    bool Init() override;
    // Stops and joins the processing thread, then closes and deletes the
    // camera. Safe to call twice.
    void Close() override;
    // The next pen record into buf (len at least RECORD_LEN): RECORD_LEN;
    // 0 when none is queued or no camera runs (buf untouched); -1 when len
    // cannot hold a record.
    int Read(void* buf, int len) override;
    // Nothing is sent to a camera: 0.
    int Write(const void* buf, int len) override;
    void SetRegion(int xMax, int xMin, int yMin, int yMax) override;

    bool IsCapturing() const { return m_pProcess != nullptr; }

    CameraV4L2* m_pCamera;
    CProcessImage* m_pProcess;

private:
    CVideoDeviceIo* m_pIo;
};

#endif
