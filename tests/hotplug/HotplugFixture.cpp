#include "HotplugFixture.h"

#include "CPlexaApp.h"
#include "DeviceInfo.h"

#include <hidapi/hidapi.h>
#include <umockdev.h>
#include <wx/log.h>
#include <wx/socket.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

// ThreadSanitizer, for memory that belongs to libraries, not to the driver:
// - libudev fills process-wide state of its own (through getrandom) on first
//   use, and both the hot-plug thread's udev context and libusb's event
//   thread (hidapi's, started by the first open) reach it;
// - umockdev (the virtual bus) hands its records between its worker thread
//   and the test's thread under GLib locks, which the sanitizer does not see,
//   and calls the virtual boards' handlers on that worker thread.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libudev.so.1\n"
           "called_from_lib:libumockdev.so.0\n"
           "race:vusb::VirtualBoard::\n";
}

namespace hotplugtest {

namespace {

// Bus 7: a root hub, a camera with two video devices and the probe device.
// The USB devices carry no bus address, so libusb leaves them alone.
const char kCameraAndProbe[] =
    "P: /devices/usb7\n"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
    "A: idVendor=1d6b\nA: idProduct=0002\nA: product=Virtual root hub\n"
    "\n"
    "P: /devices/usb7/7-1\n"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
    "A: idVendor=0c45\nA: idProduct=6366\nA: product=USB 2.0 Camera\n"
    "\n"
    "P: /devices/usb7/7-1/7-1:1.0\n"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
    "A: bInterfaceNumber=00\nA: bInterfaceClass=0e\n"
    "\n"
    "P: /devices/usb7/7-1/7-1:1.0/video4linux/video0\n"
    "N: video0\n"
    "E: SUBSYSTEM=video4linux\nE: DEVNAME=/dev/video0\n"
    "A: name=USB 2.0 Camera\n"
    "\n"
    "P: /devices/usb7/7-1/7-1:1.0/video4linux/video1\n"
    "N: video1\n"
    "E: SUBSYSTEM=video4linux\nE: DEVNAME=/dev/video1\n"
    "A: name=USB 2.0 Camera\n"
    "\n"
    "P: /devices/usb7/7-2\n"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
    "A: idVendor=abcd\nA: idProduct=0001\nA: product=Probe\n"
    "\n"
    "P: /devices/usb7/7-2/7-2:1.0\n"
    "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
    "A: bInterfaceNumber=00\nA: bInterfaceClass=ff\n";

bool IsMonitorLine(const std::string& line)
{
    return line == "m_brun:0bEnum:0" || line == "m_brun:1bEnum:0";
}

} // namespace

// ---- StdoutCapture ----

StdoutCapture::~StdoutCapture()
{
    Stop();
    if (m_fd >= 0)
        close(m_fd);
}

bool StdoutCapture::Start()
{
    char tmpl[] = "/tmp/slatewick-hotplug-out.XXXXXX";
    m_fd = mkstemp(tmpl);
    if (m_fd < 0)
        return false;
    // Nameless from here: nothing is left behind, whatever ends the test.
    unlink(tmpl);
    std::fflush(stdout);
    m_saved = dup(STDOUT_FILENO);
    return m_saved >= 0 && dup2(m_fd, STDOUT_FILENO) >= 0;
}

void StdoutCapture::Stop()
{
    if (m_saved < 0)
        return;
    std::fflush(stdout);
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
    m_saved = -1;
}

size_t StdoutCapture::Size() const
{
    std::fflush(stdout);
    struct stat st;
    if (m_fd < 0 || fstat(m_fd, &st) != 0)
        return 0;
    return static_cast<size_t>(st.st_size);
}

std::string StdoutCapture::Text() const
{
    size_t size = Size();
    std::string text(size, '\0');
    size_t got = 0;
    while (got < size) {
        ssize_t n = pread(m_fd, &text[got], size - got, static_cast<off_t>(got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    text.resize(got);
    return text;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

int Count(const std::vector<std::string>& lines, const std::string& line)
{
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// ---- ProbedNotify ----

void ProbedNotify::Enumerate(const char* subsystem)
{
    size_t begin = m_out.Size();
    CPlexaNotifyLinux::Enumerate(subsystem);
    size_t end = m_out.Size();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_spans.push_back(Span{subsystem, begin, end});
}

bool ProbedNotify::OnDeviceArrived(DeviceInfo* info)
{
    std::string path = info && info->pDevPath ? info->pDevPath : "<null>";
    bool result = CPlexaNotifyLinux::OnDeviceArrived(info);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_arrivals.push_back(Call{path, result});
    return result;
}

bool ProbedNotify::DestroyDeviceWork(const DeviceInfo* info)
{
    std::string path = info && info->pDevPath ? info->pDevPath : "<null>";
    bool result = CPlexaNotifyLinux::DestroyDeviceWork(info);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_removals.push_back(Call{path, result});
    return result;
}

std::string ProbedNotify::EnumerationText(const std::string& subsystem) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Span& s : m_spans) {
        if (s.subsystem == subsystem)
            return m_out.Text().substr(s.begin, s.end - s.begin);
    }
    return "<none>";
}

int ProbedNotify::EnumerationsDone() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<int>(m_spans.size());
}

std::vector<Call> ProbedNotify::Arrivals() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_arrivals;
}

std::vector<Call> ProbedNotify::Removals(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Call> calls;
    for (const Call& c : m_removals) {
        if (c.path == path)
            calls.push_back(c);
    }
    return calls;
}

// ---- HotplugTest ----

const char* const HotplugTest::kCameraInterface = "/devices/usb7/7-1/7-1:1.0";
const char* const HotplugTest::kCameraVideo0 = "/devices/usb7/7-1/7-1:1.0/video4linux/video0";
const char* const HotplugTest::kVideo0Node = "/dev/video0";
const char* const HotplugTest::kProbeInterface = "/devices/usb7/7-2/7-2:1.0";

void HotplugTest::SetUp()
{
    // A failed open logs an error: on stderr, not in a message box.
    delete wxLog::SetActiveTarget(new wxLogStderr());
    ASSERT_TRUE(vusb::VirtualUsb::Available());
    m_home.Enter();
    m_bus = std::make_unique<vusb::VirtualUsb>();
    AddCameraAndProbe();
    ASSERT_TRUE(m_out.Start());
}

void HotplugTest::TearDown()
{
    StopThread();
    // A board still bound: its worker stops and closes the board.
    DeviceInfo info{};
    std::string path;
    if (wxGetApp().BoundDevice(info, path))
        wxGetApp().DestroyWorkThread(&info);
    // The next test has a new bus: libusb must scan afresh.
    hid_exit();
    m_out.Stop();
    if (HasFailure())
        std::fprintf(stderr, "---- standard output of the test ----\n%s----\n",
                     m_out.Text().c_str());
    m_bus.reset();
}

void HotplugTest::AddCameraAndProbe()
{
    GError* error = nullptr;
    if (!umockdev_testbed_add_from_string(m_bus->Testbed(), kCameraAndProbe, &error)) {
        ADD_FAILURE() << "cannot add the camera: " << (error ? error->message : "?");
        g_clear_error(&error);
    }
}

void HotplugTest::Start()
{
    // As the application does before it starts the thread: a bind opens the
    // status socket from the hot-plug thread.
    if (!wxSocketBase::IsInitialized())
        wxSocketBase::Initialize();
    m_notify = new ProbedNotify(m_out);
    if (m_notify->Create() != wxTHREAD_NO_ERROR) {
        delete m_notify;
        m_notify = nullptr;
        FAIL() << "cannot create the thread";
    }
    ASSERT_TRUE(m_notify->LoadDeviceTable());
    ASSERT_EQ(wxTHREAD_NO_ERROR, m_notify->Run());
    ASSERT_TRUE(WaitUntil(kBindMs, [this] { return m_notify->EnumerationsDone() == 2; }))
        << "the start-up walks did not end";
    WaitForMonitor();
}

void HotplugTest::StopThread()
{
    if (!m_notify)
        return;
    m_notify->Delete();
    m_notify->Wait();
    delete m_notify;
    m_notify = nullptr;
}

// The monitor only hears events sent after it exists: "change" events of the
// probe (which the thread prints and otherwise ignores, bound or not) until
// one is heard, then a Sync so that none of them is still on its way.
void HotplugTest::WaitForMonitor()
{
    auto heard = [this] {
        std::vector<std::string> lines = LinesSince(0);
        return std::count_if(lines.begin(), lines.end(), IsMonitorLine);
    };
    for (int attempt = 0; attempt < 100; ++attempt) {
        long before = heard();
        Event(kProbeInterface, "change");
        if (WaitUntil(100, [&] { return heard() > before; })) {
            Sync(Mark());
            return;
        }
    }
    FAIL() << "the thread's monitor never heard an event";
}

void HotplugTest::Event(const std::string& devPath, const char* action)
{
    std::string sysPath = "/sys" + devPath;
    umockdev_testbed_uevent(m_bus->Testbed(), sysPath.c_str(), action);
}

std::vector<std::string> HotplugTest::LinesSince(size_t mark) const
{
    std::string text = m_out.Text();
    return Lines(mark < text.size() ? text.substr(mark) : std::string());
}

bool HotplugTest::WaitUntil(int ms, const std::function<bool()>& done)
{
    return testsupport::RunEventLoop(ms, done);
}

// Bound, the probe's "remove" is answered with its path (the bound worker
// compares it with its own); unbound, the probe's "add" is answered with an
// arrival line, which no other pending event prints.
std::vector<std::string> HotplugTest::Sync(size_t mark)
{
    const bool bound = m_notify->IsBound();
    std::vector<std::string> own;
    std::string answer;
    if (bound) {
        answer = std::string("devInfo.pDevPath:") + kProbeInterface;
        own = {"m_brun:1bEnum:0", "CPlexaNotifyLinux::processRemove----",
               "pDevInfo->devPath----------", answer};
    } else {
        answer = "CPlexaNotifyLinux::processAdd------";
        own = {"m_brun:0bEnum:0", answer};
    }
    int before = Count(LinesSince(mark), answer);
    Event(kProbeInterface, bound ? "remove" : "add");
    EXPECT_TRUE(WaitUntil(kSyncMs, [&] { return Count(LinesSince(mark), answer) > before; }))
        << "the hot-plug thread did not answer the probe";
    std::vector<std::string> lines = LinesSince(mark);
    for (const std::string& line : own) {
        auto it = std::find(lines.rbegin(), lines.rend(), line);
        if (it != lines.rend())
            lines.erase(std::next(it).base());
    }
    return lines;
}

void HotplugTest::ExpectBoundTo(const vusb::VirtualBoard& board, int workType)
{
    EXPECT_TRUE(m_notify->IsBound());
    EXPECT_TRUE(wxGetApp().IsWorkRunning());
    DeviceInfo info{};
    std::string path;
    EXPECT_TRUE(wxGetApp().BoundDevice(info, path));
    EXPECT_EQ(board.InterfaceDevPath(), path);
    EXPECT_EQ(workType, info.nWorkType);
    EXPECT_TRUE(board.IsClaimed()) << "the bound board is open";
}

void HotplugTest::ExpectUnbound()
{
    EXPECT_FALSE(m_notify->IsBound());
    EXPECT_FALSE(wxGetApp().IsWorkRunning());
    DeviceInfo info{};
    std::string path;
    EXPECT_FALSE(wxGetApp().BoundDevice(info, path)) << path;
}

} // namespace hotplugtest
