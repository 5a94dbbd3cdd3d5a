// CameraV4L2 against the virtual camera: the open sequence and its
// messages, controls, conversions, frame copies and the silent camera.
#include "CameraV4L2.h"
#include "VirtualCamera.h"

#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A character device that exists everywhere; the virtual camera answers
// everything after the path checks.
const char* const kNode = "/dev/null";
// Removing this id from the virtual camera's controls leaves CameraV4L2 without its exposure
// control, which its messages name as index 6.
const int kExposureId = 0x9A0902;

struct Output {
    bool opened;
    std::string out;
    std::string err;
};

// Asks for 320 by 240 at 90 frames a second; both streams are read back even when Open fails, so
// the capture always ends.
Output OpenWith(CameraV4L2& camera, const char* path)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    bool opened = camera.Open(path, 320, 240, 90);
    return {opened, testing::internal::GetCapturedStdout(), testing::internal::GetCapturedStderr()};
}

// A null setUp leaves the virtual camera at its defaults; those cases fail on the path instead.
struct OpenFailure {
    const char* name;
    void (*setUp)(vcam::CameraOptions&);
    const char* expected; // "%s" stands for the path
    bool onStdout;
};

// Built once by the static initialiser and shared by every case; mkstemp replaces the X's and
// leaves an empty regular file, which exists but is no device node.
std::string RegularFile()
{
    static std::string path = [] {
        char tmpl[] = "/tmp/camera-regular-XXXXXX";
        int fd = mkstemp(tmpl);
        close(fd);
        return std::string(tmpl);
    }();
    return path;
}

// A failed request prints its errno number and text on stdout, for example EIO as error 5,
// Input/output error, while the checks of what the device is print on stderr. A hundred
// interruptions are more than Open retries, so EINTR surfaces at the first request.
const OpenFailure kOpenFailures[] = {
    {"missing_path", nullptr, "Cannot identify '%s' :2, No such file or directory\n", false},
    {"regular_file", nullptr, "%s is no device\n", false},
    {"no_v4l2", [](vcam::CameraOptions& o) { o.failures[VIDIOC_QUERYCAP] = EINVAL; },
     "%s is no V4L2 device\n", false},
    {"querycap_io", [](vcam::CameraOptions& o) { o.failures[VIDIOC_QUERYCAP] = EIO; },
     "VIDIOC_QUERYCAP error 5, Input/output error\n", true},
    {"no_capture", [](vcam::CameraOptions& o) { o.capabilities = V4L2_CAP_STREAMING; },
     "%s is no video capture device\n", false},
    {"no_streaming", [](vcam::CameraOptions& o) { o.capabilities = V4L2_CAP_VIDEO_CAPTURE; },
     "%s does not support streaming i/o\n", false},
    {"format_busy", [](vcam::CameraOptions& o) { o.failures[VIDIOC_S_FMT] = EBUSY; },
     "VIDIOC_S_FMT error 16, Device or resource busy\n", true},
    {"rate_refused", [](vcam::CameraOptions& o) { o.failures[VIDIOC_S_PARM] = EIO; },
     "VIDIOC_S_PARM error 5, Input/output error\n", true},
    {"no_mmap", [](vcam::CameraOptions& o) { o.failures[VIDIOC_REQBUFS] = EINVAL; },
     "%s does not support memory mapping\n", false},
    {"reqbufs_nomem", [](vcam::CameraOptions& o) { o.failures[VIDIOC_REQBUFS] = ENOMEM; },
     "VIDIOC_REQBUFS error 12, Cannot allocate memory\n", true},
    {"one_buffer", [](vcam::CameraOptions& o) { o.buffersGranted = 1; },
     "Insufficient buffer memory on %s\n", false},
    {"mmap_fails", [](vcam::CameraOptions& o) { o.mmapFails = true; },
     "mmap error 12, Cannot allocate memory\n", true},
    {"qbuf_fails", [](vcam::CameraOptions& o) { o.failures[VIDIOC_QBUF] = EIO; },
     "VIDIOC_QBUF error 5, Input/output error\n", true},
    {"streamon_fails", [](vcam::CameraOptions& o) { o.failures[VIDIOC_STREAMON] = EIO; },
     "VIDIOC_STREAMON error 5, Input/output error\n", true},
    {"interrupted_always", [](vcam::CameraOptions& o) { o.interruptions = 100; },
     "VIDIOC_QUERYCAP error 4, Interrupted system call\n", true},
};

class OpenFailureTest : public testing::TestWithParam<OpenFailure> {};

TEST_P(OpenFailureTest, PrintsWhyAndLeavesNothingOpen)
{
    const OpenFailure& c = GetParam();
    vcam::CameraOptions options;
    if (c.setUp)
        c.setUp(options);
    vcam::VirtualCamera device(options);
    CameraV4L2 camera(&device);
    std::string path = kNode;
    // Only the two path cases need another node; every other case opens /dev/null and lets the
    // virtual camera fail.
    if (std::string(c.name) == "missing_path")
        path = "/nonexistent/video9";
    else if (std::string(c.name) == "regular_file")
        path = RegularFile();

    Output o = OpenWith(camera, path.c_str());

    char expected[256];
    // Formats without %s ignore the extra argument, so the path is inserted only where the message
    // names it.
    std::snprintf(expected, sizeof expected, c.expected, path.c_str());
    EXPECT_FALSE(o.opened);
    EXPECT_NE((c.onStdout ? o.out : o.err).find(expected), std::string::npos)
        << "stdout: " << o.out << "stderr: " << o.err;
    EXPECT_FALSE(camera.IsStreaming());
    EXPECT_FALSE(device.IsOpen());
    // Every buffer mapped before the failure has been unmapped again.
    EXPECT_EQ(device.Mapped(), device.Unmapped());
    // Capture after a failed Open gives no frame.
    EXPECT_FALSE(camera.Capture(1000, 10));
}

INSTANTIATE_TEST_SUITE_P(Camera, OpenFailureTest, testing::ValuesIn(kOpenFailures),
                         [](const testing::TestParamInfo<OpenFailure>& i) { return i.param.name; });

class CaptureFixture : public testing::Test {
protected:
    void OpenCamera(const vcam::CameraOptions& options = vcam::CameraOptions())
    {
        device.reset(new vcam::VirtualCamera(options));
        camera.reset(new CameraV4L2(device.get()));
        Output o = OpenWith(*camera, kNode);
        opened = o.opened;
        err = o.err;
    }

    // Declared before camera, so at teardown the camera is destroyed first while the device it
    // uses still exists.
    std::unique_ptr<vcam::VirtualCamera> device;
    std::unique_ptr<CameraV4L2> camera;
    bool opened = false;
    std::string err;
};

TEST_F(CaptureFixture, OpensYuyvAtTheAskedSizeAndRateWithFourBuffers)
{
    OpenCamera();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(camera->IsStreaming());
    EXPECT_TRUE(device->IsStreaming());
    EXPECT_EQ(device->FormatWidth(), 320u);
    EXPECT_EQ(device->FormatHeight(), 240u);
    EXPECT_EQ(device->FormatField(), 4u);
    EXPECT_EQ(device->FramesPerSecond(), 90u);
    EXPECT_EQ(device->Mapped(), 4);
    EXPECT_EQ(camera->GetControlMax(CameraV4L2::CTRL_EXPOSURE), 5000);
    EXPECT_EQ(camera->GetControlMin(CameraV4L2::CTRL_HUE), -180);
    EXPECT_EQ(camera->GetControlDefault(CameraV4L2::CTRL_CONTRAST), 32);
    // An index past the control table gives -1 rather than a limit.
    EXPECT_EQ(camera->GetControlMax(7), -1);
    EXPECT_TRUE(camera->Capture(10000, 500));
}

TEST_F(CaptureFixture, SignalsInterruptingRequestsAreRetried)
{
    vcam::CameraOptions options;
    // Three interruptions are fewer than Open retries, so it succeeds, unlike the hundred in the
    // failure table.
    options.interruptions = 3;
    OpenCamera(options);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(camera->Capture(10000, 500));
}

TEST_F(CaptureFixture, MissingControlIsReportedAndKeepsZeroLimits)
{
    vcam::CameraOptions options;
    options.controls.erase(kExposureId);
    OpenCamera(options);
    ASSERT_TRUE(opened);
    // The missing control is reported on stderr by its index, and its limits stay at zero.
    EXPECT_NE(err.find("6 is not supported\n"), std::string::npos) << err;
    EXPECT_EQ(camera->GetControlMax(CameraV4L2::CTRL_EXPOSURE), 0);

    testing::internal::CaptureStderr();
    // Value 0 lies within the zero limits, so it is passed on and the failure is reported; 1 lies
    // outside them and is refused too.
    EXPECT_FALSE(camera->SetControl(CameraV4L2::CTRL_EXPOSURE, 0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("6 error setting"), std::string::npos);
    EXPECT_FALSE(camera->SetControl(CameraV4L2::CTRL_EXPOSURE, 1));
}

struct ControlCase {
    unsigned index;
    int value;
    bool sent;
};

TEST_F(CaptureFixture, SetControlSendsOnlyKnownControlsWithinTheirLimits)
{
    OpenCamera();
    ASSERT_TRUE(opened);
    // Index 7 is past the table; index 0 takes 255 but not 256 or -1; the exposure index 6 refuses
    // 5001, above its maximum of 5000.
    const ControlCase cases[] = {
        {7, 0, false},   {0, 256, false}, {0, -1, false},  {0, 255, true},
        {3, -180, true}, {5, 100, true},  {6, 5001, false}, {6, 78, true},
    };
    for (const ControlCase& c : cases) {
        // ControlsSet records each control the device received, so a refused value must leave its
        // size unchanged.
        size_t before = device->ControlsSet().size();
        EXPECT_EQ(camera->SetControl(c.index, c.value), c.sent) << c.index << " " << c.value;
        std::vector<std::pair<int, int>> sent = device->ControlsSet();
        ASSERT_EQ(sent.size(), before + (c.sent ? 1 : 0)) << c.index << " " << c.value;
        if (c.sent) {
            EXPECT_EQ(sent.back().second, c.value);
        }
    }
}

TEST_F(CaptureFixture, ConvertsYuyvWithIntegerFormulas)
{
    OpenCamera();
    ASSERT_TRUE(opened);
    std::vector<uint8_t> raw(320 * 240 * 2, 0);
    // grey; chroma just below centre (the shifts floor); saturated colours
    const uint8_t groups[][4] = {{100, 128, 200, 128}, {100, 127, 50, 128}, {128, 0, 128, 255}};
    // Grey chroma gives equal channels; U 127 moves G and B slightly off Y; Y 128 with U 0 and V
    // 255 clamps to 255, 81, 0.
    const uint8_t rgb[][6] = {
        {100, 100, 100, 200, 200, 200}, {100, 101, 97, 50, 51, 47}, {255, 81, 0, 255, 81, 0}};
    // Group g fills raw bytes 4g..4g+3 as Y0 U Y1 V and yields two RGB pixels at out[6g..6g+5];
    // the rest of the frame stays zero.
    for (int g = 0; g < 3; ++g)
        std::copy(groups[g], groups[g] + 4, raw.begin() + 4 * g);
    device->SetRawFrame(raw);
    ASSERT_TRUE(camera->Capture(10000, 500));

    // Filled with 7 so that any byte the conversion skipped would show.
    std::vector<uint8_t> out(320 * 240 * 3, 7);
    camera->ConvertToRGB(out.data());
    for (int g = 0; g < 3; ++g) {
        for (int b = 0; b < 6; ++b)
            EXPECT_EQ(out[6 * g + b], rgb[g][b]) << "group " << g << " byte " << b;
    }

    camera->ConvertToGrey(out.data());
    // Each pixel's luma is repeated in three channels: the Y bytes of the three groups, then 0
    // from the zero-filled rest.
    const uint8_t luma[] = {100, 200, 100, 50, 128, 128, 0};
    for (int p = 0; p < 7; ++p) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(out[3 * p + c], luma[p]) << "pixel " << p;
    }
    // The zero in the very last byte shows the grey conversion wrote the whole frame.
    EXPECT_EQ(out.back(), 0);
}

TEST_F(CaptureFixture, FrameCopyStaysWithinTheBufferWhateverTheDriverReports)
{
    vcam::CameraOptions options;
    // 64 MiB is far more than the 320 * 240 * 2 = 153600-byte frame, so the copy must stay limited
    // to the buffer.
    options.reportedBytes = 64u << 20;
    OpenCamera(options);
    ASSERT_TRUE(opened);
    std::vector<uint8_t> raw(320 * 240 * 2, 90);
    device->SetRawFrame(raw);
    ASSERT_TRUE(camera->Capture(10000, 500));
    std::vector<uint8_t> out(320 * 240 * 3);
    camera->ConvertToGrey(out.data());
    // The first and last grey bytes both come from the 90-filled frame.
    EXPECT_EQ(out.front(), 90);
    EXPECT_EQ(out.back(), 90);
}

TEST_F(CaptureFixture, BufferIndexOutsideTheTableGivesNoFrame)
{
    vcam::CameraOptions options;
    // Buffers are numbered 0..3, so a dequeued index of 4 lies outside the table.
    options.reportedIndex = 4;
    OpenCamera(options);
    ASSERT_TRUE(opened);
    testing::internal::CaptureStderr();
    EXPECT_EQ(camera->Get(), nullptr);
    EXPECT_FALSE(camera->Capture(1000, 5));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("VIDIOC_DQBUF gave buffer 4 of 4"),
              std::string::npos);
}

TEST_F(CaptureFixture, SilentCameraClosesItselfAfterAboutASecond)
{
    vcam::CameraOptions options;
    // The camera delivers two frames and then goes silent.
    options.framesBeforeStall = 2;
    OpenCamera(options);
    ASSERT_TRUE(opened);
    EXPECT_TRUE(camera->Capture(10000, 500));
    EXPECT_TRUE(camera->Capture(10000, 500));

    const auto start = std::chrono::steady_clock::now();
    // A single silent capture leaves the stream open.
    EXPECT_FALSE(camera->Capture(10000, 500));
    EXPECT_TRUE(camera->IsStreaming()) << "half a second of silence is not yet a stall";
    // Keeps capturing until the camera closes itself, bounded by five seconds so that a camera
    // that never closes fails the test instead of hanging it.
    while (camera->IsStreaming() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        EXPECT_FALSE(camera->Capture(10000, 500));
    }
    EXPECT_FALSE(camera->IsStreaming());

    // Closed in order: streaming off, every buffer unmapped, device closed.
    std::vector<unsigned long> requests = device->Requests();
    ASSERT_FALSE(requests.empty());
    // STREAMOFF is the last request the device saw; all four buffers are unmapped and the node is
    // closed.
    EXPECT_EQ(requests.back(), static_cast<unsigned long>(VIDIOC_STREAMOFF));
    EXPECT_EQ(device->Unmapped(), 4);
    EXPECT_FALSE(device->IsOpen());

    const auto later = std::chrono::steady_clock::now();
    EXPECT_FALSE(camera->Capture(10000, 500));
    // Once the camera is closed, Capture returns at once instead of waiting out its timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - later, std::chrono::milliseconds(100));
}

TEST_F(CaptureFixture, PulledOutCameraClosesItselfAndLetsGoOfItsBuffers)
{
    OpenCamera();
    ASSERT_TRUE(opened);
    EXPECT_TRUE(camera->Capture(10000, 500));
    device->Unplug();
    // The node keeps polling readable (its error) and every dequeue fails.
    const auto start = std::chrono::steady_clock::now();
    while (camera->IsStreaming() &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(5)) {
        EXPECT_FALSE(camera->Capture(10000, 500));
    }
    // The failing dequeues close the stream as the silence did, releasing all four buffers.
    EXPECT_FALSE(camera->IsStreaming());
    EXPECT_EQ(device->Unmapped(), 4);
    EXPECT_FALSE(device->IsOpen());
    EXPECT_FALSE(camera->Capture(10000, 500));
    // Close on a camera that already closed itself still returns true.
    EXPECT_TRUE(camera->Close());
}

TEST_F(CaptureFixture, FramesResetTheSilenceCount)
{
    OpenCamera();
    ASSERT_TRUE(opened);
    // Three silent half-seconds, each followed by a frame, never add up.
    for (int i = 0; i < 3; ++i) {
        // Each stall lasts one capture and is ended by a frame, which resets the silence count, so
        // three of them never add up to a stall.
        device->Stall(true);
        EXPECT_FALSE(camera->Capture(10000, 500));
        device->Stall(false);
        EXPECT_TRUE(camera->Capture(10000, 500));
    }
    EXPECT_TRUE(camera->IsStreaming());
}

TEST_F(CaptureFixture, OpenAgainStartsAFreshStream)
{
    OpenCamera();
    ASSERT_TRUE(opened);
    testing::internal::CaptureStdout();
    // Open on a streaming camera first releases the four old buffers, then streams at 160 by 120.
    EXPECT_TRUE(camera->Open(kNode, 160, 120, 30));
    // Read only to end the stdout capture.
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(device->FormatWidth(), 160u);
    EXPECT_EQ(device->Unmapped(), 4);
    EXPECT_TRUE(camera->Capture(10000, 500));
}

} // namespace
