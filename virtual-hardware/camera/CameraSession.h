// One opening of the virtual camera's device node inside a program that
// knows nothing of it (see CameraPreload.cpp): a VirtualCamera that shows
// what a script file says, re-read while the camera streams, and a status
// file that tells a test how far the camera has got.
//
// The status file is rewritten as a whole (through a rename), one
// "name value" pair a line: open, streaming, frames (delivered since the
// node was opened), scripts (scripts taken), scene_frames (frames of the
// current script), unplugged, and error (the last refused script's line).
#ifndef SLATEWICK_VCAM_CAMERASESSION_H
#define SLATEWICK_VCAM_CAMERASESSION_H

#include "VirtualCamera.h"

#include <chrono>
#include <mutex>
#include <string>

namespace vcam {

struct SessionSetup {
    std::string scriptPath; // empty: the plain surface, no pen
    std::string statusPath; // empty: no status
    int frameIntervalUs = 11111;
};

// The setup from SLATEWICK_VCAM_SCRIPT, SLATEWICK_VCAM_STATUS and
// SLATEWICK_VCAM_INTERVAL_US.
SessionSetup SessionSetupFromEnvironment();

class CameraSession {
public:
    explicit CameraSession(const SessionSetup& setup);
    ~CameraSession();
    CameraSession(const CameraSession&) = delete;
    CameraSession& operator=(const CameraSession&) = delete;

    int Ioctl(unsigned long request, void* arg);
    void* Mmap(size_t length, int prot, int flags, off_t offset);
    // True when `start` was one of this camera's buffers.
    bool Unmap(void* start, size_t length);
    // > 0 when a frame (or the error of a pulled camera) is waiting.
    int SelectRead(timeval* timeout);
    void Close();

private:
    // Takes a changed script, looking at most every 20 ms.
    void FollowScript();
    void WriteStatus();

    SessionSetup m_setup;
    VirtualCamera m_camera;
    std::mutex m_mutex;
    std::string m_script;
    std::string m_error;
    std::chrono::steady_clock::time_point m_lastLook;
    int m_nFrames = 0;
    int m_nScripts = 0;
    bool m_bUnplugged = false;
};

} // namespace vcam

#endif
