// The virtual camera of a separate program: script following and status.
#include "CameraSession.h"

#include "CameraScript.h"

#include <linux/videodev2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vcam {

namespace {

// This is the least time between two reads of the script file.
const auto kLookEvery = std::chrono::milliseconds(20);
// The status is rewritten at least every this many frames.
const int kStatusEvery = 10;

bool ReadWhole(const std::string& path, std::string& text)
{
    std::ifstream in(path);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

// Only the frame interval is carried over from the setup.
CameraOptions OptionsFor(const SessionSetup& setup)
{
    CameraOptions options;
    options.frameIntervalUs = setup.frameIntervalUs;
    return options;
}

} // namespace

SessionSetup SessionSetupFromEnvironment()
{
    SessionSetup setup;
    if (const char* s = std::getenv("SLATEWICK_VCAM_SCRIPT"))
        setup.scriptPath = s;
    if (const char* s = std::getenv("SLATEWICK_VCAM_STATUS"))
        setup.statusPath = s;
    if (const char* s = std::getenv("SLATEWICK_VCAM_INTERVAL_US")) {
        const long us = std::strtol(s, nullptr, 10);
        // An interval outside 0 to 1000000 µs keeps the default.
        if (us >= 0 && us <= 1000000)
            setup.frameIntervalUs = static_cast<int>(us);
    }
    return setup;
}

CameraSession::CameraSession(const SessionSetup& setup)
    : m_setup(setup), m_camera(OptionsFor(setup)), m_lastLook()
{
    CameraScript plain;
    // The camera starts on a default script's scene until a script file is read.
    m_camera.SetScene(plain.Scene());
    m_camera.Open(nullptr, 0);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Setting the last look back by one interval lets the first FollowScript read the file at
    // once. The lock guards the counters and script state shared with the other calls.
    m_lastLook = std::chrono::steady_clock::now() - kLookEvery;
    FollowScript();
    WriteStatus();
}

CameraSession::~CameraSession() = default;

int CameraSession::Ioctl(unsigned long request, void* arg)
{
    // The camera call runs before the lock is taken. Only the session's own bookkeeping is
    // guarded.
    const int r = m_camera.Ioctl(VirtualCamera::kFd, request, arg);
    std::lock_guard<std::mutex> lock(m_mutex);
    bool changed = request == VIDIOC_STREAMON || request == VIDIOC_STREAMOFF;
    // Status is rewritten on stream on or off and on every 10th frame dequeued successfully. The
    // script is checked on every dequeue attempt, failed ones included.
    if (request == VIDIOC_DQBUF && r == 0)
        changed = ++m_nFrames % kStatusEvery == 0;
    if (request == VIDIOC_DQBUF)
        FollowScript();
    if (changed)
        WriteStatus();
    return r;
}

void* CameraSession::Mmap(size_t length, int prot, int flags, off_t offset)
{
    return m_camera.Mmap(length, prot, flags, VirtualCamera::kFd, offset);
}

bool CameraSession::Unmap(void* start, size_t length)
{
    return m_camera.Munmap(start, length) == 0;
}

int CameraSession::SelectRead(timeval* timeout)
{
    {
        // Only the script check is locked. The wait itself runs unlocked, so a blocking select
        // does not hold up other calls.
        std::lock_guard<std::mutex> lock(m_mutex);
        FollowScript();
    }
    return m_camera.SelectRead(VirtualCamera::kFd, timeout);
}

void CameraSession::Close()
{
    m_camera.Close(VirtualCamera::kFd);
    std::lock_guard<std::mutex> lock(m_mutex);
    WriteStatus();
}

// Callers hold m_mutex.
void CameraSession::FollowScript()
{
    const auto now = std::chrono::steady_clock::now();
    if (m_setup.scriptPath.empty() || now - m_lastLook < kLookEvery)
        return;
    m_lastLook = now;
    std::string text;
    // Unchanged text is skipped. Because m_script is updated before parsing, a refused script is
    // reported once and not parsed again until the file changes.
    if (!ReadWhole(m_setup.scriptPath, text) || text == m_script)
        return;
    m_script = text;
    CameraScript script;
    std::string error;
    if (!ParseCameraScript(text, script, error)) {
        m_error = error;
        std::fprintf(stderr, "virtual camera: %s: %s\n", m_setup.scriptPath.c_str(), error.c_str());
        WriteStatus();
        return;
    }
    ++m_nScripts;
    m_camera.SetScene(script.Scene());
    // Unplugging happens once per session. A later script without "unplugged" leaves the camera
    // unplugged.
    if (script.unplugged && !m_bUnplugged) {
        m_bUnplugged = true;
        m_camera.Unplug();
    }
    WriteStatus();
}

void CameraSession::WriteStatus()
{
    if (m_setup.statusPath.empty())
        return;
    // Writing to a ".new" file and renaming it over the status path means readers see either the
    // old file or the new one whole. The inner scope closes the stream before the rename.
    const std::string tmp = m_setup.statusPath + ".new";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << "open " << (m_camera.IsOpen() ? 1 : 0) << "\n"
            << "streaming " << (m_camera.IsStreaming() ? 1 : 0) << "\n"
            << "frames " << m_nFrames << "\n"
            << "scripts " << m_nScripts << "\n"
            << "scene_frames " << m_camera.SceneFrames() << "\n"
            << "unplugged " << (m_bUnplugged ? 1 : 0) << "\n"
            << "error " << m_error << "\n";
    }
    std::rename(tmp.c_str(), m_setup.statusPath.c_str());
}

} // namespace vcam
