// The virtual camera's answers to the Video4Linux2 requests.
#include "VirtualCamera.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace vcam {

namespace {

// Spacing between buffer offsets: QueryBuffer reports index * kOffsetStep and Mmap divides the
// offset back into an index, so both rely on this one step, and an offset that is not a multiple
// of it is refused.
const off_t kOffsetStep = 0x100000;
// Id of the control whose current value DequeueBuffer hands to the scene renderer as the exposure;
// it is also the key TypicalControls gives that control.
const int kExposureId = 0x9A0902;

} // namespace

CameraOptions::CameraOptions()
    : capabilities(V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING), controls(TypicalControls())
{
}

// Each entry maps a control id to {min, max, def}; def becomes the control's starting value in the
// VirtualCamera constructor.
std::map<int, ControlRange> TypicalControls()
{
    return {
        {0x980900, {0, 255, 128}},   // brightness
        {0x980901, {0, 255, 32}},    // contrast
        {0x980902, {0, 255, 64}},    // saturation
        {0x980903, {-180, 180, 0}},  // hue
        {0x98091B, {0, 7, 3}},       // sharpness
        {0x980913, {0, 255, 0}},     // gain
        {kExposureId, {1, 5000, 156}}, // absolute exposure
    };
}

VirtualCamera::VirtualCamera(const CameraOptions& options) : m_options(options)
{
    // Seeds each configured control with its default, so Control() and the exposure lookup in
    // DequeueBuffer see a value before any VIDIOC_S_CTRL.
    for (const auto& c : m_options.controls)
        m_controlValues[c.first] = c.second.def;
}

// Follows the system-call convention: errno holds the reason and the result is -1.
int VirtualCamera::Fail(int err)
{
    errno = err;
    return -1;
}

// Path and flags are ignored; opening succeeds with kFd even when the camera is already open or
// unplugged.
int VirtualCamera::Open(const char*, int)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open = true;
    return kFd;
}

// Closing also stops streaming, so a later Open starts stopped; buffers, the queue and control
// values are kept.
int VirtualCamera::Close(int fd)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (fd != kFd || !m_open)
        return Fail(EBADF);
    m_open = false;
    m_streaming = false;
    return 0;
}

int VirtualCamera::Ioctl(int fd, unsigned long request, void* arg)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The request is logged before any check, so Requests() also lists calls refused with EBADF,
    // ENODEV, EINTR or a configured errno.
    m_requests.push_back(request);
    if (fd != kFd || !m_open)
        return Fail(EBADF);
    if (m_unplugged)
        return Fail(ENODEV);
    // emplace stores the configured count only the first time a request is seen and otherwise
    // returns the existing counter, so each request kind has its own budget: with interruptions =
    // 2 the first two VIDIOC_DQBUF calls fail with EINTR and the third goes on, whatever
    // VIDIOC_QBUF has used.
    int& left = m_interruptionsLeft.emplace(request, m_options.interruptions).first->second;
    if (left > 0) {
        --left;
        return Fail(EINTR);
    }
    // Checked after interruptions, so a request with both is interrupted first and then refused on
    // every later call.
    auto failure = m_options.failures.find(request);
    if (failure != m_options.failures.end())
        return Fail(failure->second);
    return Answer(request, arg);
}

int VirtualCamera::Answer(unsigned long request, void* arg)
{
    switch (request) {
    case VIDIOC_QUERYCAP: {
        auto* cap = static_cast<v4l2_capability*>(arg);
        // Zeroing first leaves the fixed-size name fields NUL-terminated after the copied text and
        // every other field zero.
        std::memset(cap, 0, sizeof *cap);
        std::strcpy(reinterpret_cast<char*>(cap->driver), "vcam");
        std::strcpy(reinterpret_cast<char*>(cap->card), "USB 2.0 Camera");
        cap->capabilities = m_options.capabilities;
        return 0;
    }
    case VIDIOC_CROPCAP: {
        auto* cropcap = static_cast<v4l2_cropcap*>(arg);
        // The bounds equal the default rectangle, and VIDIOC_S_CROP below accepts any crop without
        // change.
        cropcap->defrect = v4l2_rect{0, 0, 640, 480};
        cropcap->bounds = cropcap->defrect;
        return 0;
    }
    case VIDIOC_S_CROP:
        return 0;
    case VIDIOC_S_FMT: {
        auto* fmt = static_cast<v4l2_format*>(arg);
        // Any size is accepted as asked; the reported sizes assume two bytes per pixel, e.g.
        // 640x480 gives bytesperline 1280 and sizeimage 614400.
        m_width = fmt->fmt.pix.width;
        m_height = fmt->fmt.pix.height;
        m_field = fmt->fmt.pix.field;
        fmt->fmt.pix.bytesperline = m_width * 2;
        fmt->fmt.pix.sizeimage = m_width * m_height * 2;
        return 0;
    }
    case VIDIOC_S_PARM: {
        auto* parm = static_cast<v4l2_streamparm*>(arg);
        const v4l2_fract& tpf = parm->parm.capture.timeperframe;
        // Integer frames per second from the time per frame: 1/30 gives 30, 1001/30000 gives 29, a
        // zero numerator gives 0.
        m_fps = tpf.numerator ? tpf.denominator / tpf.numerator : 0;
        return 0;
    }
    case VIDIOC_QUERYCTRL:
        return QueryControl(arg);
    case VIDIOC_S_CTRL:
        return SetControlValue(arg);
    case VIDIOC_REQBUFS:
        return RequestBuffers(arg);
    case VIDIOC_QUERYBUF:
        return QueryBuffer(arg);
    case VIDIOC_QBUF:
        return QueueBuffer(arg);
    case VIDIOC_DQBUF:
        return DequeueBuffer(arg);
    case VIDIOC_STREAMON:
        m_streaming = true;
        // Restarting the frame clock makes the first frame of a stream wait frameIntervalUs too.
        m_lastFrame = std::chrono::steady_clock::now();
        return 0;
    case VIDIOC_STREAMOFF:
        m_streaming = false;
        // Every queued index is dropped, so buffers must be queued again before the next stream
        // can deliver.
        m_queued.clear();
        return 0;
    default:
        return Fail(ENOTTY);
    }
}

int VirtualCamera::QueryControl(void* arg)
{
    auto* query = static_cast<v4l2_queryctrl*>(arg);
    auto c = m_options.controls.find(static_cast<int>(query->id));
    if (c == m_options.controls.end())
        return Fail(EINVAL);
    query->minimum = c->second.min;
    query->maximum = c->second.max;
    query->default_value = c->second.def;
    query->step = 1;
    return 0;
}

int VirtualCamera::SetControlValue(void* arg)
{
    auto* ctrl = static_cast<v4l2_control*>(arg);
    auto c = m_options.controls.find(static_cast<int>(ctrl->id));
    if (c == m_options.controls.end())
        return Fail(EINVAL);
    // Bounds are inclusive and values outside them are refused, not clamped.
    if (ctrl->value < c->second.min || ctrl->value > c->second.max)
        return Fail(ERANGE);
    // Only accepted values are logged, in call order; m_controlValues keeps the latest per id.
    m_controlsSet.emplace_back(ctrl->id, ctrl->value);
    m_controlValues[static_cast<int>(ctrl->id)] = ctrl->value;
    return 0;
}

int VirtualCamera::RequestBuffers(void* arg)
{
    auto* req = static_cast<v4l2_requestbuffers*>(arg);
    if (req->memory != V4L2_MEMORY_MMAP)
        return Fail(EINVAL);
    // The caller learns the granted count through req->count: asking for 8 with the default 4
    // yields 4. Buffers take their size from the last VIDIOC_S_FMT, so a later format change
    // leaves them at the old size; a count of 0 leaves no buffers.
    req->count = std::min(req->count, m_options.buffersGranted);
    m_buffers.assign(req->count, Buffer());
    for (Buffer& b : m_buffers)
        b.data.assign(static_cast<size_t>(m_width) * m_height * 2, 0);
    m_queued.clear();
    return 0;
}

int VirtualCamera::QueryBuffer(void* arg)
{
    auto* buf = static_cast<v4l2_buffer*>(arg);
    if (buf->index >= m_buffers.size())
        return Fail(EINVAL);
    buf->length = static_cast<unsigned>(m_buffers[buf->index].data.size());
    // The offset encodes the index; Mmap reverses it.
    buf->m.offset = static_cast<unsigned>(buf->index * kOffsetStep);
    return 0;
}

int VirtualCamera::QueueBuffer(void* arg)
{
    auto* buf = static_cast<v4l2_buffer*>(arg);
    if (buf->index >= m_buffers.size())
        return Fail(EINVAL);
    // Indices come back from VIDIOC_DQBUF in the order they were queued.
    m_queued.push_back(buf->index);
    return 0;
}

bool VirtualCamera::FrameReady() const
{
    if (!m_streaming || m_stalled || m_queued.empty())
        return false;
    // Counts frames over the camera's life, not per stream: 3 lets three dequeues succeed and
    // every later one get EAGAIN, even after STREAMOFF and STREAMON.
    if (m_options.framesBeforeStall >= 0 && m_delivered >= m_options.framesBeforeStall)
        return false;
    // With frameIntervalUs at 0 this holds as soon as the checks above pass.
    return std::chrono::steady_clock::now() - m_lastFrame >=
           std::chrono::microseconds(m_options.frameIntervalUs);
}

int VirtualCamera::DequeueBuffer(void* arg)
{
    if (!FrameReady())
        return Fail(EAGAIN);
    auto* buf = static_cast<v4l2_buffer*>(arg);
    const unsigned index = m_queued.front();
    m_queued.pop_front();
    // A control set without the exposure id renders with exposure 0.
    const int exposure = m_controlValues.count(kExposureId) ? m_controlValues[kExposureId] : 0;
    std::vector<uint8_t>& data = m_buffers[index].data;
    // A raw frame replaces the scene once set; it is copied up to the shorter of the two sizes, so
    // a short one leaves the rest of the buffer as it was.
    if (m_rawFrame.empty())
        m_scene.Render(m_sceneFrame, exposure, static_cast<int>(m_width),
                       static_cast<int>(m_height), data.data());
    else
        std::copy_n(m_rawFrame.begin(), std::min(m_rawFrame.size(), data.size()), data.begin());
    // Advances for raw frames as well, so SceneFrames() counts every frame delivered since the
    // last SetScene.
    ++m_sceneFrame;
    ++m_delivered;
    m_lastFrame = std::chrono::steady_clock::now();
    // reportedIndex and reportedBytes change only what the caller is told; the buffer filled and
    // taken off the queue is the real front one.
    buf->index = m_options.reportedIndex >= 0 ? static_cast<unsigned>(m_options.reportedIndex)
                                              : index;
    buf->length = static_cast<unsigned>(m_buffers[index].data.size());
    buf->bytesused = m_options.reportedBytes ? m_options.reportedBytes : buf->length;
    return 0;
}

void* VirtualCamera::Mmap(size_t length, int, int, int fd, off_t offset)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const size_t index = static_cast<size_t>(offset / kOffsetStep);
    if (m_unplugged) {
        errno = ENODEV;
        return MAP_FAILED;
    }
    if (m_options.mmapFails || fd != kFd || offset % kOffsetStep != 0 ||
        index >= m_buffers.size() || length > m_buffers[index].data.size()) {
        // mmapFails wins, so the error is ENOMEM even when the arguments are also invalid.
        errno = m_options.mmapFails ? ENOMEM : EINVAL;
        return MAP_FAILED;
    }
    // The caller gets the buffer's own storage; m_mapped counts every successful call, repeats on
    // one buffer included.
    m_buffers[index].mapped = true;
    ++m_mapped;
    return m_buffers[index].data.data();
}

int VirtualCamera::Munmap(void* start, size_t)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Buffers are matched by start address alone; a second unmap of the same buffer gets EINVAL.
    for (Buffer& b : m_buffers) {
        if (b.mapped && b.data.data() == start) {
            b.mapped = false;
            ++m_unmapped;
            return 0;
        }
    }
    return Fail(EINVAL);
}

int VirtualCamera::SelectRead(int fd, timeval* timeout)
{
    // A null timeout waits one second rather than forever; timeval{0, 2500} waits 2500
    // microseconds.
    const auto waitUs = std::chrono::microseconds(
        timeout ? timeout->tv_sec * 1000000LL + timeout->tv_usec : 1000000LL);
    const auto until = std::chrono::steady_clock::now() + waitUs;
    for (;;) {
        {
            // The lock is held only for the check, so Stall, Unplug or another thread's requests
            // can act between polls.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (fd != kFd || !m_open)
                return Fail(EBADF);
            // An unplugged camera polls readable so the caller's next request meets ENODEV.
            if (m_unplugged || FrameReady())
                return 1;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return 0;
        // Polls in steps of at most 500 microseconds and never sleeps past the deadline.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
            until - now, std::chrono::microseconds(500)));
    }
}

void VirtualCamera::SetScene(const CameraScene& scene)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scene = scene;
    m_sceneFrame = 0;
}

void VirtualCamera::SetRawFrame(const std::vector<uint8_t>& yuyv)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // An empty vector returns delivery to the scene.
    m_rawFrame = yuyv;
}

void VirtualCamera::Unplug()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Permanent: Ioctl and Mmap fail from now on, while Open and Close still work.
    m_unplugged = true;
}

void VirtualCamera::Stall(bool stalled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Stalling only holds back delivery; queued buffers stay queued.
    m_stalled = stalled;
}

std::vector<unsigned long> VirtualCamera::Requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::pair<int, int>> VirtualCamera::ControlsSet() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controlsSet;
}

int VirtualCamera::Control(int id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto v = m_controlValues.find(id);
    // Ids with no value read as 0.
    return v == m_controlValues.end() ? 0 : v->second;
}

int VirtualCamera::SceneFrames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_sceneFrame;
}

int VirtualCamera::Unmapped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unmapped;
}

int VirtualCamera::Mapped() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_mapped;
}

bool VirtualCamera::IsOpen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_open;
}

bool VirtualCamera::IsStreaming() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_streaming;
}

unsigned VirtualCamera::FormatWidth() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_width;
}

unsigned VirtualCamera::FormatHeight() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_height;
}

unsigned VirtualCamera::FormatField() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_field;
}

unsigned VirtualCamera::FramesPerSecond() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_fps;
}

} // namespace vcam
