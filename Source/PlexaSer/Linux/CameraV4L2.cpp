// Video4Linux2 capture: the open sequence with its checks, streaming from
// memory-mapped buffers, the frame wait that closes a silent camera, the
// YUYV conversions and the controls.
#include "CameraV4L2.h"

#include "CVideoDeviceIo.h"

#include <linux/videodev2.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Every request but setting a control is repeated this often while a signal
// interrupts it.
const int kInterruptRetries = 100;
// Slept after each failed capture attempt; Capture adds it, together with the poll time, to both
// the stall count and the time spent.
const int kCaptureRetrySleepUs = 1000;
// The progressive field order is not asked for: the camera delivers
// interlaced frames as one picture.
const unsigned kFieldInterlaced = 4;

// The V4L2 control id for each index of m_Controls, in the order that the index arguments of
// SetControl and the getters use.
const int kControlIds[CameraV4L2::CTRL_COUNT] = {
    0x980900, // brightness
    0x980901, // contrast
    0x980902, // saturation
    0x980903, // hue
    0x98091B, // sharpness
    0x980913, // gain
    0x9A0902, // absolute exposure
};

// A request's failure on the standard output: name, errno and its text.
void PrintRequestError(const char* name)
{
    int err = errno;
    std::printf("%s error %d, %s\n", name, err, std::strerror(err));
    std::fflush(stdout);
}

void PrintDeviceError(const char* first, const char* path, const char* last)
{
    std::fprintf(stderr, "%s%s%s\n", first, path, last);
    std::fflush(stderr);
}

void PrintPathErrno(const char* what, const char* path)
{
    int err = errno;
    std::fprintf(stderr, "%s'%s' :%d, %s\n", what, path, err, std::strerror(err));
    std::fflush(stderr);
}

unsigned char Clamp(int v)
{
    // Saturates to a byte: 300 gives 255 and -5 gives 0.
    return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One pixel of a YUYV group; u and v are already centred on 0. The shifts
// of negative values floor, as arithmetic shifts do.
void PutRGB(unsigned char* out, int y, int u, int v)
{
    // For y 100, u 0 and v 20: red is 100 + 30 = 130, green is 100 - (120 >> 3) = 85 and blue is
    // 100 + 0 = 100.
    out[0] = Clamp(y + ((3 * v) >> 1));
    out[1] = Clamp(y - ((6 * v + 3 * u) >> 3));
    out[2] = Clamp(y + ((129 * u) >> 6));
}

} // namespace

// A null io means the kernel's calls, and the io object is not deleted here. Control ranges stay
// zero until Open queries them.
CameraV4L2::CameraV4L2(CVideoDeviceIo* io)
    : m_pIo(io ? io : &CVideoDeviceIo::Kernel()), m_bStreaming(false), m_strDevName(nullptr),
      m_nWidth(0), m_nHeight(0), m_nFps(0), m_nPairs(0), m_pFrame(nullptr), m_nFrameSize(0),
      m_fd(-1), m_pBuffers(nullptr), m_iBuffers(0), m_Controls(), m_nStallUs(0)
{
    for (int i = 0; i < CTRL_COUNT; ++i)
        m_Controls[i].id = kControlIds[i];
}

CameraV4L2::~CameraV4L2()
{
    // Close only acts while streaming, so the buffers and the frame are freed separately for a
    // camera that never streamed.
    Close();
    FreeBuffers();
    FreeFrame();
}

void CameraV4L2::FreeFrame()
{
    delete[] m_pFrame;
    m_pFrame = nullptr;
    m_nFrameSize = 0;
    std::free(m_strDevName);
    m_strDevName = nullptr;
}

int CameraV4L2::Request(unsigned long request, void* arg)
{
    // Only EINTR is retried; any other failure returns -1 at once, with errno from that attempt
    // left for the caller to report.
    int r = -1;
    for (int attempt = 0; attempt < kInterruptRetries; ++attempt) {
        r = m_pIo->Ioctl(m_fd, request, arg);
        if (r != -1 || errno != EINTR)
            break;
    }
    return r;
}

bool CameraV4L2::Open(const char* dev, int width, int height, int fps)
{
    // Any earlier session is closed and freed first, so Open may be called again on a camera that
    // is already open.
    Close();
    FreeBuffers();
    FreeFrame();
    m_nStallUs = 0;
    m_nWidth = width;
    m_nHeight = height;
    m_nFps = fps;
    // YUYV carries two pixels in four bytes: a width of 640 gives 320 pairs, and the last column
    // of an odd width is dropped.
    m_nPairs = width / 2;
    if (!dev || width <= 0 || height <= 0 || fps <= 0) {
        std::fprintf(stderr, "Invalid camera request %dx%d at %d frames per second\n", width,
                     height, fps);
        std::fflush(stderr);
        return false;
    }
    m_strDevName = strdup(dev);
    // Four bytes a pixel, zero-filled: 640 by 480 gives 1228800 bytes, twice the 614400 bytes a
    // YUYV frame uses.
    m_nFrameSize = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    m_pFrame = new unsigned char[m_nFrameSize]();
    // A control that this device does not report keeps the range 0 to 0.
    for (Control& c : m_Controls)
        c.min = c.max = c.def = 0;

    // Each step needs the one before it: an open descriptor, then the format, then mapped buffers,
    // then queueing and streaming. m_bStreaming is set only when all of them succeed.
    if (OpenDevice() && InitDevice() && MapBuffers() && StartStreaming()) {
        m_bStreaming = true;
        return true;
    }
    // Nothing of a half-opened device stays behind.
    FreeBuffers();
    // Close does nothing unless streaming, so the descriptor is closed here directly.
    if (m_fd >= 0)
        m_pIo->Close(m_fd);
    m_fd = -1;
    FreeFrame();
    return false;
}

bool CameraV4L2::OpenDevice()
{
    struct stat st;
    // Checked before opening so that a missing path, or a file that is not a character device,
    // fails with its own message.
    if (stat(m_strDevName, &st) == -1) {
        PrintPathErrno("Cannot identify ", m_strDevName);
        return false;
    }
    if (!S_ISCHR(st.st_mode)) {
        PrintDeviceError("", m_strDevName, " is no device");
        return false;
    }
    // Non-blocking, so dequeuing with no frame ready fails instead of waiting, and Capture
    // retries.
    m_fd = m_pIo->Open(m_strDevName, O_RDWR | O_NONBLOCK);
    if (m_fd == -1) {
        PrintPathErrno("Cannot open ", m_strDevName);
        return false;
    }
    return true;
}

bool CameraV4L2::InitDevice()
{
    if (!QueryCapabilities())
        return false;
    // Cropping is best effort; its failure does not stop the open.
    SetCrop();
    if (!SetFormat() || !SetFrameRate())
        return false;
    QueryControls();
    return true;
}

bool CameraV4L2::QueryCapabilities()
{
    v4l2_capability cap;
    std::memset(&cap, 0, sizeof cap);
    if (Request(VIDIOC_QUERYCAP, &cap) == -1) {
        // EINVAL here means the node does not speak V4L2 at all.
        if (errno == EINVAL)
            PrintDeviceError("", m_strDevName, " is no V4L2 device");
        else
            PrintRequestError("VIDIOC_QUERYCAP");
        return false;
    }
    if (!(cap.capabilities & V4L2_CAP_VIDEO_CAPTURE)) {
        PrintDeviceError("", m_strDevName, " is no video capture device");
        return false;
    }
    if (!(cap.capabilities & V4L2_CAP_STREAMING)) {
        PrintDeviceError("", m_strDevName, " does not support streaming i/o");
        return false;
    }
    return true;
}

void CameraV4L2::SetCrop()
{
    v4l2_cropcap cropcap;
    std::memset(&cropcap, 0, sizeof cropcap);
    cropcap.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Request(VIDIOC_CROPCAP, &cropcap) == -1)
        return;
    v4l2_crop crop;
    std::memset(&crop, 0, sizeof crop);
    crop.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    crop.c = cropcap.defrect;
    Request(VIDIOC_S_CROP, &crop); // cameras without cropping refuse it
}

bool CameraV4L2::SetFormat()
{
    v4l2_format fmt;
    std::memset(&fmt, 0, sizeof fmt);
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<unsigned>(m_nWidth);
    fmt.fmt.pix.height = static_cast<unsigned>(m_nHeight);
    // YUYV, two bytes a pixel, is the layout that ConvertToRGB and ConvertToGrey read.
    fmt.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    fmt.fmt.pix.field = kFieldInterlaced;
    if (Request(VIDIOC_S_FMT, &fmt) == -1) {
        PrintRequestError("VIDIOC_S_FMT");
        return false;
    }
    return true;
}

bool CameraV4L2::SetFrameRate()
{
    v4l2_streamparm parm;
    std::memset(&parm, 0, sizeof parm);
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // The frame interval is 1/fps seconds: an fps of 30 asks for one frame every 1/30 second.
    parm.parm.capture.timeperframe.numerator = 1;
    parm.parm.capture.timeperframe.denominator = static_cast<unsigned>(m_nFps);
    if (Request(VIDIOC_S_PARM, &parm) == -1) {
        PrintRequestError("VIDIOC_S_PARM");
        return false;
    }
    return true;
}

void CameraV4L2::QueryControls()
{
    for (int i = 0; i < CTRL_COUNT; ++i) {
        v4l2_queryctrl query;
        std::memset(&query, 0, sizeof query);
        query.id = static_cast<unsigned>(m_Controls[i].id);
        if (Request(VIDIOC_QUERYCTRL, &query) == -1) {
            std::fprintf(stderr, errno == EINVAL ? "%d is not supported\n" : "%d error\n", i);
            std::fflush(stderr);
            continue;
        }
        m_Controls[i].min = query.minimum;
        m_Controls[i].max = query.maximum;
        m_Controls[i].def = query.default_value;
    }
}

bool CameraV4L2::MapBuffers()
{
    unsigned granted = 0;
    if (!RequestBuffers(&granted))
        return false;
    // calloc zeroes the array. m_iBuffers grows only after each buffer is mapped, so a failure
    // midway leaves FreeBuffers unmapping exactly the mapped ones.
    m_pBuffers = static_cast<Buffer*>(std::calloc(granted, sizeof(Buffer)));
    if (!m_pBuffers) {
        std::fprintf(stderr, "Out of memory\n");
        std::fflush(stderr);
        return false;
    }
    for (unsigned i = 0; i < granted; ++i) {
        if (!MapBuffer(i))
            return false;
        m_iBuffers = static_cast<int>(i) + 1;
    }
    return true;
}

bool CameraV4L2::RequestBuffers(unsigned* granted)
{
    v4l2_requestbuffers req;
    std::memset(&req, 0, sizeof req);
    req.count = kBuffersWanted;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    if (Request(VIDIOC_REQBUFS, &req) == -1) {
        if (errno == EINVAL)
            PrintDeviceError("", m_strDevName, " does not support memory mapping");
        else
            PrintRequestError("VIDIOC_REQBUFS");
        return false;
    }
    // The driver may grant fewer buffers than asked; with fewer than kBuffersNeeded the camera
    // cannot stream.
    if (req.count < kBuffersNeeded) {
        PrintDeviceError("Insufficient buffer memory on ", m_strDevName, "");
        return false;
    }
    // A driver may grant more than asked; only the asked-for count is used.
    *granted = std::min<unsigned>(req.count, kBuffersWanted);
    return true;
}

bool CameraV4L2::MapBuffer(unsigned index)
{
    v4l2_buffer buf;
    std::memset(&buf, 0, sizeof buf);
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    buf.index = index;
    if (Request(VIDIOC_QUERYBUF, &buf) == -1)
        PrintRequestError("VIDIOC_QUERYBUF");
    // The offset from VIDIOC_QUERYBUF tells the driver which buffer to map; the length is kept for
    // munmap.
    void* start = m_pIo->Mmap(buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd,
                              static_cast<off_t>(buf.m.offset));
    if (start == MAP_FAILED) {
        PrintRequestError("mmap");
        return false;
    }
    m_pBuffers[index].start = start;
    m_pBuffers[index].length = buf.length;
    return true;
}

bool CameraV4L2::StartStreaming()
{
    // Every mapped buffer is queued before streaming starts, so the driver has room to fill.
    for (int i = 0; i < m_iBuffers; ++i) {
        v4l2_buffer buf;
        std::memset(&buf, 0, sizeof buf);
        buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buf.memory = V4L2_MEMORY_MMAP;
        buf.index = static_cast<unsigned>(i);
        if (Request(VIDIOC_QBUF, &buf) == -1) {
            PrintRequestError("VIDIOC_QBUF");
            return false;
        }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Request(VIDIOC_STREAMON, &type) == -1) {
        PrintRequestError("VIDIOC_STREAMON");
        return false;
    }
    return true;
}

// Unmaps what is mapped, stopping at the first buffer that will not go.
void CameraV4L2::FreeBuffers()
{
    if (!m_pBuffers)
        return;
    for (int i = 0; i < m_iBuffers; ++i) {
        if (m_pIo->Munmap(m_pBuffers[i].start, m_pBuffers[i].length) == -1) {
            PrintRequestError("munmap");
            break;
        }
    }
    // The array is released and the count reset even when an unmap failed.
    std::free(m_pBuffers);
    m_pBuffers = nullptr;
    m_iBuffers = 0;
}

bool CameraV4L2::Close()
{
    // Returns true in every case; the flag is cleared before stopping, so a second call does
    // nothing.
    if (!m_bStreaming)
        return true;
    m_bStreaming = false;
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Request(VIDIOC_STREAMOFF, &type) == -1)
        PrintRequestError("VIDIOC_STREAMOFF");
    FreeBuffers();
    if (m_pIo->Close(m_fd) == -1)
        PrintRequestError("close");
    m_fd = -1;
    return true;
}

unsigned char* CameraV4L2::Get()
{
    v4l2_buffer buf;
    std::memset(&buf, 0, sizeof buf);
    buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buf.memory = V4L2_MEMORY_MMAP;
    // With the non-blocking descriptor this fails when no frame is ready.
    if (Request(VIDIOC_DQBUF, &buf) == -1)
        return nullptr;
    // Guards the m_pBuffers access against an index that the driver reports beyond the mapped
    // count.
    if (buf.index >= static_cast<unsigned>(m_iBuffers)) {
        std::fprintf(stderr, "VIDIOC_DQBUF gave buffer %u of %d\n", buf.index, m_iBuffers);
        std::fflush(stderr);
        return nullptr;
    }
    const Buffer& mapped = m_pBuffers[buf.index];
    // A bytesused of 0 counts as the whole buffer. The copy is also bounded by the mapping and by
    // m_pFrame: a 640 by 480 YUYV frame copies 614400 of its 1228800 bytes.
    size_t reported = buf.bytesused ? buf.bytesused : buf.length;
    size_t n = std::min(std::min(reported, mapped.length), m_nFrameSize);
    std::memcpy(m_pFrame, mapped.start, n);
    // The buffer goes back to the driver after the copy; m_pFrame is overwritten by the next Get.
    if (Request(VIDIOC_QBUF, &buf) == -1)
        return nullptr;
    return m_pFrame;
}

bool CameraV4L2::WaitReadable(int pollUs)
{
    timeval tv;
    tv.tv_sec = pollUs / 1000000;
    tv.tv_usec = pollUs % 1000000;
    return m_pIo->SelectRead(m_fd, &tv) > 0;
}

bool CameraV4L2::Capture(int pollUs, int waitMs)
{
    if (!m_bStreaming)
        return false;
    pollUs = std::max(pollUs, 0);
    // For a pollUs of 10000 and a waitMs of 50, each failed try costs 11000: after five tries,
    // 55000 exceeds 50000 and the call returns false.
    const long long stepUs = static_cast<long long>(pollUs) + kCaptureRetrySleepUs;
    const long long budgetUs = static_cast<long long>(waitMs) * 1000;
    long long spentUs = 0;
    for (;;) {
        if (WaitReadable(pollUs) && Get()) {
            m_nStallUs = 0;
            return true;
        }
        usleep(kCaptureRetrySleepUs);
        // The stall count carries across calls and is cleared only by a frame or by Open; it is
        // capped one past the limit so it cannot overflow.
        m_nStallUs = static_cast<int>(std::min<long long>(m_nStallUs + stepUs, kStallLimitUs + 1LL));
        if (m_nStallUs > kStallLimitUs) {
            // After closing, each later Capture returns false at once until Open is called again.
            Close();
            return false;
        }
        spentUs += stepUs;
        if (spentUs > budgetUs)
            return false;
    }
}

void CameraV4L2::ConvertToRGB(unsigned char* out)
{
    if (!m_pFrame || !out)
        return;
    const unsigned char* in = m_pFrame;
    // Each group is four bytes in (Y0 U Y1 V) and six bytes out, so out needs width times height
    // times 3 bytes for an even width: 153600 groups and 921600 bytes at 640 by 480.
    const int groups = m_nPairs * m_nHeight;
    for (int i = 0; i < groups; ++i, in += 4, out += 6) {
        // Both pixels of a group share its u and v.
        const int u = in[1] - 128;
        const int v = in[3] - 128;
        PutRGB(out, in[0], u, v);
        PutRGB(out + 3, in[2], u, v);
    }
}

void CameraV4L2::ConvertToGrey(unsigned char* out)
{
    if (!m_pFrame || !out)
        return;
    const size_t pixels = static_cast<size_t>(m_nWidth) * static_cast<size_t>(m_nHeight);
    // Zeroing first leaves black any output byte that the pairs do not reach; each pixel then
    // repeats its Y in all three channels.
    std::memset(out, 0, pixels * 3);
    const unsigned char* in = m_pFrame;
    for (int i = 0; i < m_nPairs * m_nHeight; ++i, in += 4, out += 6) {
        std::memset(out, in[0], 3);
        std::memset(out + 3, in[2], 3);
    }
}

bool CameraV4L2::SetControl(unsigned index, int value)
{
    if (index >= CTRL_COUNT)
        return false;
    const Control& c = m_Controls[index];
    // A value outside the queried range, which includes any nonzero value for an unreported
    // control, or a closed device, is refused without a request.
    if (value < c.min || value > c.max || m_fd < 0)
        return false;
    v4l2_control ctrl;
    std::memset(&ctrl, 0, sizeof ctrl);
    ctrl.id = static_cast<unsigned>(c.id);
    ctrl.value = value;
    if (m_pIo->Ioctl(m_fd, VIDIOC_S_CTRL, &ctrl) == -1) {
        std::fprintf(stderr, "%u error setting\n", index);
        std::fflush(stderr);
        return false;
    }
    return true;
}

int CameraV4L2::GetControlMin(unsigned index)
{
    // Returns -1 for an index out of range, and 0 for a control that the device did not report.
    return index < CTRL_COUNT ? m_Controls[index].min : -1;
}

int CameraV4L2::GetControlMax(unsigned index)
{
    return index < CTRL_COUNT ? m_Controls[index].max : -1;
}

int CameraV4L2::GetControlDefault(unsigned index)
{
    return index < CTRL_COUNT ? m_Controls[index].def : -1;
}
