// The USB camera of camera boards through Video4Linux2: YUYV frames in four
// memory-mapped driver buffers, copied once into a frame of our own and
// converted on request; seven controls (brightness to exposure) with the
// limits the driver reports.
#ifndef SLATEWICK_CAMERAV4L2_H
#define SLATEWICK_CAMERAV4L2_H

#include "CCameraBase.h"

#include <atomic>
#include <cstddef>

class CVideoDeviceIo;

class CameraV4L2 : public CCameraBase {
public:
    // Indices of the camera controls.
    enum { CTRL_BRIGHTNESS, CTRL_CONTRAST, CTRL_SATURATION, CTRL_HUE, CTRL_SHARPNESS,
           CTRL_GAIN, CTRL_EXPOSURE, CTRL_COUNT };
    // Buffers asked of the driver, and the fewest the camera runs with.
    static constexpr int kBuffersWanted = 4;
    static constexpr int kBuffersNeeded = 2;
    // A camera silent for longer than this closes itself.
    static constexpr int kStallLimitUs = 1000000;

    // `io` carries the device's system calls; null means the kernel.
    explicit CameraV4L2(CVideoDeviceIo* io = nullptr);
    ~CameraV4L2() override;

    void ConvertToRGB(unsigned char* out) override;
    void ConvertToGrey(unsigned char* out) override;
    bool Open(const char* dev, int width, int height, int fps) override;
    bool SetControl(unsigned index, int value) override;
    bool Capture(int pollUs, int waitMs) override;
    int GetControlMin(unsigned index) override;
    int GetControlMax(unsigned index) override;
    int GetControlDefault(unsigned index) override;

    // Dequeues one filled buffer, copies it into the frame and queues it
    // again; null when a request fails or the driver names no buffer of ours.
    unsigned char* Get();
    // Stops streaming, unmaps the buffers and closes the device.
    bool Close();

    bool IsStreaming() const { return m_bStreaming; }
    int Width() const { return m_nWidth; }
    int Height() const { return m_nHeight; }

private:
    struct Buffer {
        void* start;
        size_t length;
    };
    struct Control {
        int id;
        int max;
        int min;
        int def;
    };

    bool OpenDevice();
    bool InitDevice();
    bool QueryCapabilities();
    void SetCrop();
    bool SetFormat();
    bool SetFrameRate();
    void QueryControls();
    bool MapBuffers();
    bool RequestBuffers(unsigned* granted);
    bool MapBuffer(unsigned index);
    bool StartStreaming();
    void FreeBuffers();
    void FreeFrame();
    int Request(unsigned long request, void* arg);
    bool WaitReadable(int pollUs);

    CVideoDeviceIo* m_pIo;
    std::atomic<bool> m_bStreaming;
    char* m_strDevName;
    int m_nWidth;
    int m_nHeight;
    int m_nFps;
    int m_nPairs;
    unsigned char* m_pFrame;
    size_t m_nFrameSize;
    int m_fd;
    Buffer* m_pBuffers;
    int m_iBuffers;
    Control m_Controls[CTRL_COUNT];
    int m_nStallUs;
};

#endif
