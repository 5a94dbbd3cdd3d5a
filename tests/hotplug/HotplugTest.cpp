// The hot-plug thread on a virtual bus: which devices the start-up walks and
// the udev events bind and unbind, one board at a time, and the console
// lines it prints on the way.
#include "HotplugFixture.h"

#include "CPlexaApp.h"

#include <gtest/gtest.h>
#include <umockdev.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace hotplugtest;

namespace {

const char kEnumLine[] = "m_brun:0bEnum:1";        // unbound, walking
const char kEnumBoundLine[] = "m_brun:1bEnum:1";   // bound, walking
const char kEventLine[] = "m_brun:0bEnum:0";       // unbound, an event
const char kEventBoundLine[] = "m_brun:1bEnum:0";  // bound, an event
const char kAddLine[] = "CPlexaNotifyLinux::processAdd------";
const char kRemoveLine[] = "CPlexaNotifyLinux::processRemove----";
const char kByDevPathLine[] = "pDevInfo->devPath----------";
const char kByNodeLine[] = "pDevInfo->nodename----------";
const char kDestroyLine[] = "**ZQLog**DestoryWorkThread";
const char kClosedLine[] = "[Server]close hid successfully!";

// The arrival of a table entry that must sit below a hub, by work type.
std::string TypedAddLine(int workType)
{
    return "**ZQLog**processAdd>>" + std::to_string(workType);
}

std::string CreatedLine(int workType)
{
    return "**ZQLog**CreateWorkThread>>" + std::to_string(workType);
}

const std::string kZorvikAddLine = TypedAddLine(22);
const std::string kCreateLine = CreatedLine(22);

std::string ComparedLine(const std::string& path)
{
    return "devInfo.pDevPath:" + path;
}

// The lines that tell which state the thread handled a device in.
int StateLines(const std::vector<std::string>& lines)
{
    int n = 0;
    for (const std::string& l : lines)
        n += l.rfind("m_brun:", 0) == 0;
    return n;
}

// ---- The start-up walks ----

struct StartCase {
    const char* name;
    const char* board;     // virtual board type, null: no board at start
    int boardBus;          // bus 1 comes before the camera and probe (bus 7), 8 after
    int workType;          // the bound device's
    int usbDevices;        // USB interfaces the "usb" walk handles
    const char* videoLine; // what each video device handled prints
    int videoDevices;      // video devices the "video4linux" walk handles
};

std::ostream& operator<<(std::ostream& os, const StartCase& c)
{
    return os << c.name;
}

class StartWalks : public HotplugTest, public ::testing::WithParamInterface<StartCase> {};

const StartCase kStartCases[] = {
    {"NoBoard", nullptr, 0, 0, 2, kEnumLine, 2},
    {"ZorvikFirst", "zorvik", 1, 22, 1, kEnumBoundLine, 1},
    {"ZorvikLast", "zorvik", 8, 22, 3, kEnumBoundLine, 1},
};

} // namespace

// The walks at start handle the devices already there as arrivals, in
// order, until one binds: the USB walk stops at the bound board, and the
// video walk that follows stops at its first device.
TEST_P(StartWalks, BoardPresentAtStartIsBoundAndEndsTheWalks)
{
    const StartCase& c = GetParam();
    vusb::VirtualBoard* board = nullptr;
    if (c.board) {
        const vusb::BoardType* type = vusb::FindBoardType(c.board);
        ASSERT_NE(nullptr, type);
        board = &Bus().Plug(*type, {c.boardBus, false});
    }
    ASSERT_NO_FATAL_FAILURE(Start());

    // Every USB interface handled is tried as an arrival (no action while
    // walking); the board's is the last one.
    std::vector<std::string> usb = Lines(Notify().EnumerationText("usb"));
    EXPECT_EQ(c.usbDevices, Count(usb, kEnumLine));
    EXPECT_EQ(c.usbDevices, StateLines(usb));
    EXPECT_EQ(c.usbDevices, Count(usb, kAddLine));

    std::vector<std::string> video = Lines(Notify().EnumerationText("video4linux"));
    EXPECT_EQ(c.videoDevices, Count(video, c.videoLine));
    EXPECT_EQ(c.videoDevices, StateLines(video));

    std::vector<Call> arrivals = Notify().Arrivals();
    if (board) {
        EXPECT_EQ(1, Count(usb, TypedAddLine(c.workType)));
        EXPECT_EQ(1, Count(usb, CreatedLine(c.workType)))
            << "the worker is started during the USB walk";
        EXPECT_EQ(0, Count(video, kAddLine)) << "a bound thread tries no arrival";
        ASSERT_EQ(1u, arrivals.size());
        EXPECT_EQ(board->InterfaceDevPath(), arrivals[0].path);
        EXPECT_TRUE(arrivals[0].result);
        ExpectBoundTo(*board, c.workType);
        EXPECT_TRUE(board->WaitForOutputs(1, kBindMs)) << "the worker talks to the board";
    } else {
        EXPECT_EQ(c.videoDevices, Count(video, kAddLine));
        EXPECT_TRUE(arrivals.empty());
        ExpectUnbound();
    }
}

INSTANTIATE_TEST_SUITE_P(Hotplug, StartWalks, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) {
                             return std::string(info.param.name);
                         });

// ---- Unplugging while bound ----

TEST_F(HotplugTest, OnlyUnpluggingTheBoundBoardUnbindsIt)
{
    vusb::VirtualBoard& bound = Bus().Plug(vusb::Board("zorvik"), {1, false});
    vusb::VirtualBoard& twin = Bus().Plug(vusb::Board("zorvik"), {2, false});
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectBoundTo(bound);
    EXPECT_EQ(0, twin.ClaimCount()) << "the walk ended at the first board";

    struct Other {
        const char* what;
        std::function<void()> unplug;
        const char* pathLine; // which of the device's paths is compared
        std::string path;
    };
    const Other others[] = {
        {"an identical board on another bus", [&] { Bus().Unplug(twin); }, kByDevPathLine,
         twin.InterfaceDevPath()},
        {"a video device", [&] { Event(kCameraVideo0, "remove"); }, kByNodeLine, kVideo0Node},
        {"another USB interface", [&] { Event(kCameraInterface, "remove"); }, kByDevPathLine,
         kCameraInterface},
    };
    for (const Other& o : others) {
        SCOPED_TRACE(o.what);
        size_t mark = Mark();
        o.unplug();
        std::vector<std::string> lines = Sync(mark);
        EXPECT_EQ(1, Count(lines, kEventBoundLine));
        EXPECT_EQ(1, StateLines(lines));
        EXPECT_EQ(1, Count(lines, kRemoveLine));
        EXPECT_EQ(1, Count(lines, o.pathLine));
        EXPECT_EQ(1, Count(lines, ComparedLine(o.path)));
        EXPECT_EQ(0, Count(lines, kDestroyLine));
        std::vector<Call> removals = Notify().Removals(o.path);
        ASSERT_EQ(1u, removals.size());
        EXPECT_FALSE(removals[0].result);
        ExpectBoundTo(bound);
    }

    size_t mark = Mark();
    Bus().Unplug(bound);
    ASSERT_TRUE(WaitUntil(kBindMs,
                          [&] { return !Notify().Removals(bound.InterfaceDevPath()).empty(); }));
    EXPECT_TRUE(Notify().Removals(bound.InterfaceDevPath())[0].result);
    std::vector<std::string> lines = Sync(mark);
    EXPECT_EQ(1, Count(lines, kEventBoundLine)) << "its interface; the USB device is not handled";
    EXPECT_EQ(1, StateLines(lines));
    EXPECT_EQ(1, Count(lines, kRemoveLine));
    EXPECT_EQ(1, Count(lines, kByDevPathLine));
    EXPECT_EQ(1, Count(lines, ComparedLine(bound.InterfaceDevPath())));
    EXPECT_EQ(1, Count(lines, kDestroyLine));
    // An unplugged board records no release: the close is told by its line.
    EXPECT_EQ(1, Count(lines, kClosedLine)) << "the worker closed the board";
    ExpectUnbound();
    EXPECT_EQ(1u, Notify().Arrivals().size());
}

// ---- Events while unbound ----

// A Zorvik board whose entries are there but announced by one event at a
// time: only its interface's "add" binds it.
TEST_F(HotplugTest, OnlyAnInterfaceArrivalBindsWhileUnbound)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    vusb::VirtualBoard& board = Bus().Plug(vusb::Board("zorvik"), {1, false});

    struct Case {
        const char* what;
        std::string devPath;
        const char* action;
        int stateLines; // devices handled at all
        int arrivals;   // tried as an arrival
        bool binds;
    };
    const std::string device = board.SysPath().substr(4);
    const std::string intf = board.InterfaceDevPath();
    const Case cases[] = {
        {"the USB device's add", device, "add", 0, 0, false},
        {"the interface's change", intf, "change", 1, 0, false},
        {"the interface's bind", intf, "bind", 1, 0, false},
        {"the interface's remove", intf, "remove", 1, 0, false},
        {"the interface's add", intf, "add", 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        size_t mark = Mark();
        Event(c.devPath, c.action);
        if (c.binds) {
            ASSERT_TRUE(WaitUntil(kBindMs, [&] { return !Notify().Arrivals().empty(); }));
        }
        std::vector<std::string> lines = Sync(mark);
        EXPECT_EQ(c.stateLines, Count(lines, kEventLine));
        EXPECT_EQ(c.stateLines, StateLines(lines));
        EXPECT_EQ(c.arrivals, Count(lines, kAddLine));
        EXPECT_EQ(c.arrivals, Count(lines, kZorvikAddLine));
        std::vector<Call> arrivals = Notify().Arrivals();
        if (c.binds) {
            ASSERT_EQ(1u, arrivals.size());
            EXPECT_EQ(intf, arrivals[0].path);
            EXPECT_TRUE(arrivals[0].result);
            EXPECT_EQ(1, Count(lines, kCreateLine));
            ExpectBoundTo(board);
        } else {
            EXPECT_TRUE(arrivals.empty());
            EXPECT_EQ(0, board.ClaimCount());
            ExpectUnbound();
        }
    }
}

// A USB device with Zorvik ids that sits on no hub (no USB device above
// it) is not a Zorvik board: its arrival is refused before anything opens.
TEST_F(HotplugTest, ZorvikIdsWithoutAHubAboveAreNotOpened)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    const char kRecord[] = "P: /devices/usb9\n"
                           "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n"
                           "A: idVendor=1477\nA: idProduct=1224\n"
                           "\n"
                           "P: /devices/usb9/9-0:1.0\n"
                           "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_interface\n"
                           "A: bInterfaceNumber=00\nA: bInterfaceClass=03\n";
    GError* error = nullptr;
    ASSERT_TRUE(umockdev_testbed_add_from_string(Bus().Testbed(), kRecord, &error));

    size_t mark = Mark();
    Event("/devices/usb9/9-0:1.0", "add");
    ASSERT_TRUE(WaitUntil(kSyncMs, [&] { return Count(LinesSince(mark), kZorvikAddLine) == 1; }));
    std::vector<std::string> lines = Sync(mark);
    EXPECT_EQ(1, Count(lines, kEventLine));
    EXPECT_EQ(1, Count(lines, kAddLine));
    EXPECT_EQ(0, Count(lines, kCreateLine));
    EXPECT_TRUE(Notify().Arrivals().empty());
    ExpectUnbound();
}

// A matching board that is gone when the thread opens it leaves the thread
// unbound: the next matching board is taken.
TEST_F(HotplugTest, BoardThatCannotBeOpenedLeavesTheThreadWaiting)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    vusb::VirtualBoard& dead = Bus().Plug(vusb::Board("zorvik"), {1, false});
    Bus().Unplug(dead); // its entries stay, every request to it fails
    size_t mark = Mark();
    Event(dead.InterfaceDevPath(), "add");
    ASSERT_TRUE(WaitUntil(kBindMs, [&] { return !Notify().Arrivals().empty(); }));
    EXPECT_FALSE(Notify().Arrivals()[0].result);
    std::vector<std::string> lines = Sync(mark);
    EXPECT_EQ(1, Count(lines, kZorvikAddLine));
    EXPECT_EQ(0, Count(lines, kCreateLine));
    ExpectUnbound();

    vusb::VirtualBoard& good = Bus().Plug(vusb::Board("zorvik"), {2, true});
    ASSERT_TRUE(WaitUntil(kBindMs, [&] { return Notify().Arrivals().size() == 2; }));
    EXPECT_EQ(good.InterfaceDevPath(), Notify().Arrivals()[1].path);
    EXPECT_TRUE(Notify().Arrivals()[1].result);
    ExpectBoundTo(good);
}

// ---- One board at a time ----

TEST_F(HotplugTest, SecondBoardIsOpenedOnlyAfterTheFirstGoesAndItArrivesAgain)
{
    vusb::VirtualBoard& first = Bus().Plug(vusb::Board("zorvik"), {1, false});
    ASSERT_NO_FATAL_FAILURE(Start());
    ExpectBoundTo(first);

    // Plugged in while the first is bound: its events are handled and ignored.
    size_t mark = Mark();
    vusb::VirtualBoard& second = Bus().Plug(vusb::Board("zorvik"), {2, true});
    std::vector<std::string> lines = Sync(mark);
    EXPECT_EQ(1, Count(lines, kEventBoundLine)) << "its interface";
    EXPECT_EQ(0, Count(lines, kAddLine));
    EXPECT_EQ(1u, Notify().Arrivals().size());
    EXPECT_EQ(0, second.ClaimCount());
    ExpectBoundTo(first);

    // The first goes: the thread does not look for the second by itself.
    mark = Mark();
    Bus().Unplug(first);
    ASSERT_TRUE(WaitUntil(kBindMs,
                          [&] { return !Notify().Removals(first.InterfaceDevPath()).empty(); }));
    lines = Sync(mark);
    EXPECT_EQ(1, Count(lines, kDestroyLine));
    EXPECT_EQ(1, Count(lines, kClosedLine));
    EXPECT_EQ(0, Count(lines, kEnumLine)) << "no walk after an unbind";
    EXPECT_EQ(1u, Notify().Arrivals().size());
    EXPECT_EQ(0, second.ClaimCount());
    ExpectUnbound();

    // Its next arrival binds it.
    Event(second.InterfaceDevPath(), "add");
    ASSERT_TRUE(WaitUntil(kBindMs, [&] { return Notify().Arrivals().size() == 2; }));
    EXPECT_EQ(second.InterfaceDevPath(), Notify().Arrivals()[1].path);
    EXPECT_TRUE(Notify().Arrivals()[1].result);
    ExpectBoundTo(second);
}
