// The real hot-plug thread (CPlexaNotifyLinux) started in-process on a
// virtual USB bus, with the process's standard output captured so the
// thread's console lines can be read while it runs.
//
// Besides the boards a test plugs, every bus holds a USB camera on bus 7
// (an interface with two video4linux devices, ids no table entry has) and a
// "probe" device (one interface, unknown ids) that the fixture uses to learn
// when the thread has handled everything sent before: Sync() sends the probe
// an event the thread answers with lines of its own and waits for them.
#ifndef SLATEWICK_TESTS_HOTPLUGFIXTURE_H
#define SLATEWICK_TESTS_HOTPLUGFIXTURE_H

#include "BoardTypes.h"
#include "CPlexaNotifyLinux.h"
#include "TestSupport.h"
#include "VirtualUsb.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace hotplugtest {

// Standard output of the whole process (every thread) into a file that the
// test reads while the threads write. The driver flushes each line.
class StdoutCapture {
public:
    ~StdoutCapture();
    bool Start();
    // Restores standard output; the captured text stays readable.
    void Stop();
    std::string Text() const;
    // Bytes written so far.
    size_t Size() const;

private:
    int m_fd = -1;
    int m_saved = -1;
};

std::vector<std::string> Lines(const std::string& text);
int Count(const std::vector<std::string>& lines, const std::string& line);

// A call the thread made to bind or unbind: the device path and the result.
struct Call {
    std::string path;
    bool result;
};

// The real thread with its overridable steps recorded on the way through:
// where each enumeration begins and ends in the captured output, and each
// bind and unbind request.
class ProbedNotify : public CPlexaNotifyLinux {
public:
    explicit ProbedNotify(const StdoutCapture& out) : m_out(out) {}

    void Enumerate(const char* subsystem) override;
    bool OnDeviceArrived(DeviceInfo* info) override;
    bool DestroyDeviceWork(const DeviceInfo* info) override;

    // The captured output of the enumeration of `subsystem` (the walks the
    // thread makes at start), or "<none>" when it has not finished.
    std::string EnumerationText(const std::string& subsystem) const;
    int EnumerationsDone() const;
    std::vector<Call> Arrivals() const;
    // Unbind requests for `path`.
    std::vector<Call> Removals(const std::string& path) const;

private:
    struct Span {
        std::string subsystem;
        size_t begin;
        size_t end;
    };
    const StdoutCapture& m_out;
    mutable std::mutex m_mutex;
    std::vector<Span> m_spans;
    std::vector<Call> m_arrivals;
    std::vector<Call> m_removals;
};

class HotplugTest : public ::testing::Test {
protected:
    // Generous for the sanitizer builds: a bind waits 500 ms before it opens
    // the board, an unbind waits 1 s after the worker has stopped.
    static const int kBindMs = 15000;
    static const int kSyncMs = 10000;

    static const char* const kCameraInterface; // /devices/... of its interface
    static const char* const kCameraVideo0;    // /devices/... of its first video device
    static const char* const kVideo0Node;
    static const char* const kProbeInterface;

    void SetUp() override;
    void TearDown() override;

    // Starts the thread, waits for both start-up walks and for its monitor
    // to take events.
    void Start();
    void StopThread();

    vusb::VirtualUsb& Bus() { return *m_bus; }
    ProbedNotify& Notify() { return *m_notify; }
    // A udev event for the device with udev path `devPath` ("/devices/...").
    void Event(const std::string& devPath, const char* action);

    size_t Mark() const { return m_out.Size(); }
    std::vector<std::string> LinesSince(size_t mark) const;
    // Waits until the thread has handled every event sent before; returns
    // the lines printed since `mark` without those of the wait itself.
    // While unbound, the events pending must be ones the thread does not
    // try to add (its wait is an arrival of the probe).
    std::vector<std::string> Sync(size_t mark);
    bool WaitUntil(int ms, const std::function<bool()>& done);

    // The thread and the application agree that `board` is bound with this
    // work type, and the board is open.
    void ExpectBoundTo(const vusb::VirtualBoard& board, int workType = 22);
    void ExpectUnbound();

private:
    void AddCameraAndProbe();
    void WaitForMonitor();

    testsupport::TempHome m_home;
    std::unique_ptr<vusb::VirtualUsb> m_bus;
    StdoutCapture m_out;
    ProbedNotify* m_notify = nullptr;
};

} // namespace hotplugtest

#endif
