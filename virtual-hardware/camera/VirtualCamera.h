// A USB camera emulated at the system-call edge of CameraV4L2: it answers
// the Video4Linux2 requests, hands out its own memory for the mapped
// buffers and renders a CameraScene into each frame it delivers. Faults are
// set up before the camera is opened: refused requests, missing controls,
// one granted buffer, a driver that reports too long a frame or a buffer
// index of no buffer, a camera that stalls and one that is pulled out.
#ifndef SLATEWICK_VCAM_VIRTUALCAMERA_H
#define SLATEWICK_VCAM_VIRTUALCAMERA_H

#include "CVideoDeviceIo.h"
#include "CameraScene.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace vcam {

struct ControlRange {
    int min;
    int max;
    int def;
};

struct CameraOptions {
    unsigned capabilities; // V4L2 capability bits; capture and streaming by default
    unsigned buffersGranted = 4;
    // Requests refused with the given errno (every time).
    std::map<unsigned long, int> failures;
    // Requests refused with EINTR this many times before they are answered.
    int interruptions = 0;
    bool mmapFails = false;
    // Controls by V4L2 id; a control not listed is answered with EINVAL.
    std::map<int, ControlRange> controls;
    // Bytes a dequeued buffer claims to hold (0: the frame's size).
    unsigned reportedBytes = 0;
    // Index a dequeued buffer claims (-1: the real one).
    int reportedIndex = -1;
    // Frames delivered before the camera stops delivering (-1: never).
    int framesBeforeStall = -1;
    // Least time between two frames (0: as fast as they are asked for).
    int frameIntervalUs = 0;

    CameraOptions();
};

// The seven camera controls a typical USB camera offers.
std::map<int, ControlRange> TypicalControls();

class VirtualCamera : public CVideoDeviceIo {
public:
    static constexpr int kFd = 1000;

    explicit VirtualCamera(const CameraOptions& options = CameraOptions());

    int Open(const char* path, int flags) override;
    int Ioctl(int fd, unsigned long request, void* arg) override;
    void* Mmap(size_t length, int prot, int flags, int fd, off_t offset) override;
    int Munmap(void* start, size_t length) override;
    int SelectRead(int fd, timeval* timeout) override;
    int Close(int fd) override;

    // Replaces the scene; the scene's frame count starts again at 0.
    void SetScene(const CameraScene& scene);
    // Delivers these YUYV bytes in every frame instead of the scene.
    void SetRawFrame(const std::vector<uint8_t>& yuyv);
    // Stops (true) or resumes delivering frames.
    void Stall(bool stalled);
    // The camera is pulled out: from now on every request fails with ENODEV
    // and the node polls readable (the error), as a USB camera does.
    void Unplug();

    // What the camera saw.
    std::vector<unsigned long> Requests() const;
    std::vector<std::pair<int, int>> ControlsSet() const; // id, value
    int Control(int id) const;
    int SceneFrames() const;
    int Unmapped() const;
    int Mapped() const;
    bool IsOpen() const;
    bool IsStreaming() const;
    unsigned FormatWidth() const;
    unsigned FormatHeight() const;
    unsigned FormatField() const;
    unsigned FramesPerSecond() const;

private:
    struct Buffer {
        std::vector<uint8_t> data;
        bool mapped = false;
    };

    int Answer(unsigned long request, void* arg);
    int QueryControl(void* arg);
    int SetControlValue(void* arg);
    int RequestBuffers(void* arg);
    int QueryBuffer(void* arg);
    int QueueBuffer(void* arg);
    int DequeueBuffer(void* arg);
    bool FrameReady() const;
    int Fail(int err);

    CameraOptions m_options;
    mutable std::mutex m_mutex;
    CameraScene m_scene;
    std::vector<uint8_t> m_rawFrame;
    std::map<unsigned long, int> m_interruptionsLeft;
    std::vector<unsigned long> m_requests;
    std::vector<std::pair<int, int>> m_controlsSet;
    std::map<int, int> m_controlValues;
    std::vector<Buffer> m_buffers;
    std::deque<unsigned> m_queued;
    unsigned m_width = 0;
    unsigned m_height = 0;
    unsigned m_field = 0;
    unsigned m_fps = 0;
    int m_sceneFrame = 0;
    int m_delivered = 0;
    int m_unmapped = 0;
    int m_mapped = 0;
    bool m_open = false;
    bool m_streaming = false;
    bool m_stalled = false;
    bool m_unplugged = false;
    std::chrono::steady_clock::time_point m_lastFrame;
};

} // namespace vcam

#endif
