// A Pell camera board with the real slatewick program: a virtual USB camera
// on the umockdev testbed (its udev devices) whose video node the camera
// preload library answers inside the program, listed in devices.conf as a
// kind-3 board of work type 17. The camera binds when its video device
// appears, a rendered pen stroke moves and presses the X pointer along the
// calibrated path, a blinked front-key rhythm reaches the companion's UDP
// port, and pulling the camera out unbinds the board and ends its threads.
// The camera viewer of the companion takes the camera away and gives it
// back through a rescan of the video devices.
#include "CompanionFixtures.h"
#include "CompanionListeners.h"
#include "DriverWorld.h"
#include "UsbCamera.h"

#include "CConfigXML.h"
#include "CConversionBase.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <umockdev.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

const int kBindMs = 20000;
const int kWaitMs = 8000;
const char* const kSection = "PlexaWorkPell";
const char* const kBound = "**ZQLog**CreateWorkThread>>17";
const char* const kUnbound = "**ZQLog**DestoryWorkThread";
// A monitored udev event of an interface, seen by the hot-plug thread.
const char* const kMonitored = "m_brun:0bEnum:0";
// Camera frames after which the camera is tuned and the background learned
// (about a hundred are needed).
const int kSetUpFrames = 200;
// Screen pixels a pointer position may lie off the converted path: the
// spot's centre is found within half a camera pixel, some 6 screen pixels
// a camera pixel here.
const double kPathTolerance = 8;

// The marks of a four-dot calibration as this camera sees them: a grid
// seen at a slant (a trapezoid, wider at the top), in tenths of a pixel.
const char* const kDots[4] = {"(300,250)", "(420,2150)", "(2900,180)", "(2780,2240)"};

struct Camera {
    double x;
    double y;
};

// The pen stroke, in camera pixels.
const Camera kFrom = {80, 70};
const Camera kTo = {240, 170};

std::map<std::string, std::string> ReadStatus(const std::string& path)
{
    std::map<std::string, std::string> status;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space != std::string::npos)
            status[line.substr(0, space)] = line.substr(space + 1);
    }
    return status;
}

int ThreadCount(pid_t pid)
{
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
    if (!dir)
        return -1;
    int n = 0;
    while (dirent* e = readdir(dir))
        n += e->d_name[0] != '.';
    closedir(dir);
    return n;
}

// The driver's thread count once it has stayed the same for half a second
// (the toolkit starts and ends helper threads of its own while it settles);
// -1 when it does not settle.
int SettledThreadCount(pid_t pid)
{
    int count = -1, same = 0;
    const bool settled = WaitUntil(kWaitMs, [&] {
        const int now = ThreadCount(pid);
        same = now == count ? same + 1 : 0;
        count = now;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return same >= 10;
    });
    return settled ? count : -1;
}

double DistanceToSegment(double px, double py, const ScreenPoint& a, const ScreenPoint& b,
                         double* along)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    *along = t;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

class PellEndToEnd : public DriverWorld {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(DriverWorld::SetUp());
        m_script = m_home.Path() + "/camera.script";
        m_status = m_home.Path() + "/camera.status";
        WriteScript("# the surface alone\n");
        std::ofstream(m_home.Path() + "/Config/devices.conf") << "0c45 6366 3 0 17\n";
        ASSERT_NO_FATAL_FAILURE(WriteCalibration());
        m_conv = CreateConversion(kSection, "coordinate");
        m_conv->Init();

        m_camera = std::make_unique<vcam::UsbCamera>(m_bus->Testbed());
        ASSERT_NO_FATAL_FAILURE(AddProbe());
        ExportCamera();
    }

    void TearDown() override
    {
        if (HasFailure()) {
            PrintDriverTail(8000);
            std::printf("--- camera status ---\n%s\n", testsupport::ReadFile(m_status).c_str());
        }
        m_driver.Stop();
        if (m_bExported)
            setenv("LD_PRELOAD", m_oldPreload.c_str(), 1);
    }

    // The calibration of the test's config.xml, with the pointer going
    // exactly where the conversion says (no smoothing).
    void WriteCalibration()
    {
        CConfigXML cfg;
        ASSERT_TRUE(cfg.Open(m_home.ConfigPath().c_str()));
        ASSERT_TRUE(cfg.WriteAttr(kSection, "coordinate", "dotNum", "4"));
        for (int i = 0; i < 4; ++i) {
            const std::string attr = "dot" + std::to_string(i);
            ASSERT_TRUE(cfg.WriteAttr(kSection, "coordinate", attr.c_str(), kDots[i]));
        }
        ASSERT_TRUE(cfg.WriteAttr(kSection, "Constants", "RC1", "1"));
        ASSERT_TRUE(cfg.WriteAttr(kSection, "Constants", "RC2", "0"));
        ASSERT_TRUE(cfg.Save());
        cfg.Close();
    }

    // An interface no table entry has: its "change" events show when the
    // hot-plug thread's monitor listens.
    void AddProbe()
    {
        GError* error = nullptr;
        ASSERT_TRUE(umockdev_testbed_add_from_string(
            m_bus->Testbed(),
            "P: /devices/usb8\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
            "A: idVendor=1d6b\nA: idProduct=0002\n\n"
            "P: /devices/usb8/8-1\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
            "A: idVendor=abcd\nA: idProduct=0001\nA: product=Probe\n\n"
            "P: /devices/usb8/8-1/8-1:1.0\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
            "A: bInterfaceNumber=00\nA: bInterfaceClass=ff\n",
            &error));
    }

    // The program gets the camera preload library before umockdev's.
    void ExportCamera()
    {
        const char* preload = std::getenv("LD_PRELOAD");
        m_oldPreload = preload ? preload : "";
        setenv("LD_PRELOAD", (vcam::CameraPreloadLibrary() + ":" + m_oldPreload).c_str(), 1);
        setenv("SLATEWICK_VCAM_SCRIPT", m_script.c_str(), 1);
        setenv("SLATEWICK_VCAM_STATUS", m_status.c_str(), 1);
        m_bExported = true;
    }

    // Starts the program and waits until its monitor hears udev events.
    void StartListening()
    {
        ASSERT_TRUE(StartDriver());
        const bool heard = WaitUntil(kBindMs, [&] {
            umockdev_testbed_uevent(m_bus->Testbed(), "/sys/devices/usb8/8-1/8-1:1.0", "change");
            return m_driver.WaitForOutput(kMonitored, 200);
        });
        ASSERT_TRUE(heard) << "the hot-plug thread never heard an event";
    }

    void WriteScript(const std::string& text)
    {
        const std::string tmp = m_script + ".new";
        std::ofstream(tmp) << text;
        std::rename(tmp.c_str(), m_script.c_str());
        ++m_nScripts;
    }

    std::string Status(const char* name) { return ReadStatus(m_status)[name]; }
    int StatusInt(const char* name) { return std::atoi(Status(name).c_str()); }

    // Shows a script and waits until the camera has taken it.
    void Show(const std::string& text)
    {
        WriteScript(text);
        ASSERT_TRUE(WaitUntil(kWaitMs, [&] { return StatusInt("scripts") >= m_nScripts; }))
            << "the camera did not take the script; status error: " << Status("error");
    }

    void PlugAndBind()
    {
        ASSERT_TRUE(m_camera->Plug());
        ASSERT_TRUE(m_driver.WaitForOutput(kBound, kBindMs));
        ASSERT_TRUE(WaitUntil(kWaitMs, [&] { return Status("streaming") == "1"; }));
    }

    void WaitSetUp()
    {
        const int from = StatusInt("frames");
        ASSERT_TRUE(WaitUntil(30000, [&] { return StatusInt("frames") >= from + kSetUpFrames; }))
            << "the camera delivered " << StatusInt("frames") - from << " frames";
    }

    // The screen point the calibration gives a camera point.
    ScreenPoint OnScreen(Camera c) const
    {
        return m_conv->Convert(BoardPoint{c.x * 10, c.y * 10});
    }

    // What the X server receives until the left button is released.
    std::vector<XRecordedEvent> CollectUntilRelease(int ms)
    {
        std::vector<XRecordedEvent> all;
        WaitUntil(ms, [&] {
            std::vector<XRecordedEvent> more = m_recorder.CollectFor(100);
            all.insert(all.end(), more.begin(), more.end());
            return std::any_of(all.begin(), all.end(), [](const XRecordedEvent& e) {
                return e.type == XRecordedEvent::RELEASE;
            });
        });
        return all;
    }

    std::string m_script;
    std::string m_status;
    std::string m_oldPreload;
    bool m_bExported = false;
    int m_nScripts = 0;
    std::unique_ptr<vcam::UsbCamera> m_camera;
};

TEST_F(PellEndToEnd, CameraBindsDrawsSendsItsKeyAndUnbindsWhenPulledOut)
{
    testkit::UdpListener companion;
    ASSERT_TRUE(companion.Ok());
    ASSERT_NO_FATAL_FAILURE(StartListening());
    const int before = SettledThreadCount(m_driver.Pid());
    ASSERT_GT(before, 0);

    // The camera's video device appears: the board is bound on its node and
    // the processing thread runs beside the work thread.
    ASSERT_NO_FATAL_FAILURE(PlugAndBind());
    EXPECT_EQ("1", Status("open"));
    EXPECT_TRUE(WaitUntil(kWaitMs, [&] { return ThreadCount(m_driver.Pid()) >= before + 2; }))
        << ThreadCount(m_driver.Pid()) << " threads, " << before << " before the bind";
    ASSERT_NO_FATAL_FAILURE(WaitSetUp());

    // A stroke: the pen lands, moves along a line, rests, and lifts.
    std::ostringstream stroke;
    stroke << "line " << kFrom.x << " " << kFrom.y << " " << kTo.x << " " << kTo.y << " 90\n"
           << "hold " << kTo.x << " " << kTo.y << " 10\n";
    m_recorder.CollectFor(100);
    ASSERT_NO_FATAL_FAILURE(Show(stroke.str()));
    const std::vector<XRecordedEvent> events = CollectUntilRelease(kWaitMs);
    ASSERT_EQ(Buttons(events), (std::vector<std::string>{"P1", "R1"}))
        << XEventRecorder::Format(events);

    const ScreenPoint a = OnScreen(kFrom);
    const ScreenPoint b = OnScreen(kTo);
    int motions = 0;
    double lastAlong = -1;
    double first = -1, last = -1;
    for (const XRecordedEvent& e : events) {
        if (e.type != XRecordedEvent::MOTION)
            continue;
        double along;
        const double off = DistanceToSegment(e.x, e.y, a, b, &along);
        EXPECT_LE(off, kPathTolerance) << "motion " << e.x << "," << e.y << " off the path";
        EXPECT_GE(along, lastAlong - 0.02) << "the pointer went back at " << e.x << "," << e.y;
        lastAlong = std::max(lastAlong, along);
        if (first < 0)
            first = along;
        last = along;
        ++motions;
    }
    EXPECT_GE(motions, 30) << XEventRecorder::Format(events);
    EXPECT_LT(first, 0.05) << "the first position is not where the pen landed";
    EXPECT_GT(last, 0.95) << "the last position is not where the pen rested";

    // The front-key rhythm: three short flashes, a longer pause, a flash.
    companion.Drain();
    ASSERT_NO_FATAL_FAILURE(Show("blink 160 120 6 6 6 12 6\n"));
    bool key = false;
    WaitUntil(kWaitMs, [&] {
        for (const std::string& d : companion.Collect(100))
            key = key || d == "elfc";
        return key;
    });
    EXPECT_TRUE(key) << "the front key never reached the companion";

    // Pulled out: requests fail, the video device goes, the board is
    // unbound, the camera closed, and the threads it started are gone.
    ASSERT_NO_FATAL_FAILURE(Show("unplugged\n"));
    m_camera->Unplug();
    ASSERT_TRUE(m_driver.WaitForOutput(kUnbound, kWaitMs));
    EXPECT_TRUE(m_driver.WaitForOutput("$########in CPlexaWorkPell::~CPlexaWorkPell()", kWaitMs));
    EXPECT_TRUE(WaitUntil(kWaitMs, [&] { return Status("open") == "0"; }));
    EXPECT_TRUE(WaitUntil(kWaitMs, [&] { return ThreadCount(m_driver.Pid()) == before; }))
        << ThreadCount(m_driver.Pid()) << " threads, " << before << " before the bind";
    EXPECT_TRUE(m_driver.Running());
}

TEST_F(PellEndToEnd, CameraViewerTakesTheCameraAndTheRescanGivesItBack)
{
    ASSERT_NO_FATAL_FAILURE(StartListening());
    ASSERT_NO_FATAL_FAILURE(PlugAndBind());
    StandIn viewer;

    // The companion's camera viewer connects: the board lets the camera go.
    viewer.Command("connect CAMVIEWER");
    ASSERT_NE(viewer.WaitFor("ipc connected CAMVIEWER", kWaitMs), "");
    ASSERT_TRUE(m_driver.WaitForOutput(kUnbound, kWaitMs));
    EXPECT_TRUE(WaitUntil(kWaitMs, [&] { return Status("open") == "0"; }));

    // It closes: the video devices are walked again and the camera, still
    // plugged in, is bound once more on the same node.
    viewer.Command("disconnect");
    ASSERT_NE(viewer.WaitFor("ipc closed", kWaitMs), "");
    ASSERT_TRUE(m_driver.WaitForOutput(kBound, kBindMs, 2));
    EXPECT_TRUE(WaitUntil(kWaitMs, [&] { return Status("streaming") == "1"; }));
    EXPECT_EQ(1, m_driver.CountInOutput(kUnbound));
}

// Cameras the driver leaves alone: their video device arrives and is looked
// at, and nothing is opened.
struct OtherCamera {
    const char* name;
    int productId;
    const char* product;
};

void PrintTo(const OtherCamera& c, std::ostream* os)
{
    *os << c.name;
}

class PellCameraLeftAlone : public PellEndToEnd, public ::testing::WithParamInterface<OtherCamera> {
};

TEST_P(PellCameraLeftAlone, IsNotOpened)
{
    vcam::UsbCameraIds ids;
    ids.productId = GetParam().productId;
    ids.product = GetParam().product;
    m_camera = std::make_unique<vcam::UsbCamera>(m_bus->Testbed(), ids);
    ASSERT_NO_FATAL_FAILURE(StartListening());
    ASSERT_TRUE(m_camera->Plug());
    // The interface and the video device are both tried.
    ASSERT_TRUE(m_driver.WaitForOutput("CPlexaNotifyLinux::processAdd------", kWaitMs, 2));
    // A bound camera would be opened half a second after it was tried.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(0, m_driver.CountInOutput("CreateWorkThread"));
    EXPECT_EQ("", testsupport::ReadFile(m_status)) << "the video node was opened";
}

const OtherCamera kOtherCameras[] = {
    {"listed_ids_other_product_string", 0x6366, "HD Webcam"},
    {"usb_2_0_camera_not_listed", 0x6367, "USB 2.0 Camera"},
};

INSTANTIATE_TEST_SUITE_P(PellEndToEnd, PellCameraLeftAlone, ::testing::ValuesIn(kOtherCameras),
                         [](const ::testing::TestParamInfo<OtherCamera>& info) {
                             return info.param.name;
                         });

} // namespace
