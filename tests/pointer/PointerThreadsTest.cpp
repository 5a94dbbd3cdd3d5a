// The worker drives gestures while the main thread asks for right clicks and
// a third thread forwards a second pointer: every gesture reaches the server
// whole and in order, none is lost.
#include "PointerFixture.h"

#include <thread>

namespace pointertest {
namespace {

const int kStrokes = 150;
const int kDragsPerStroke = 3;
const int kRightClicks = 40;

int Count(const std::vector<XRecordedEvent>& events, XRecordedEvent::Type type, int button)
{
    int n = 0;
    for (const XRecordedEvent& ev : events)
        n += ev.type == type && (type == XRecordedEvent::MOTION || ev.button == button);
    return n;
}

TEST_F(PointerTest, GesturesFromThreeThreadsStayWhole)
{
    auto mouse = Make(kSlow);
    std::thread worker([&] {
        for (int s = 0; s < kStrokes; ++s) {
            int x = 100 + (s % 50) * 20;
            mouse->MouseEvent(x, 200, MOUSE_DOWN);
            for (int d = 1; d <= kDragsPerStroke; ++d)
                mouse->MouseEvent(x + d * 10, 200 + d * 10, MOUSE_DOWN);
            mouse->MouseEvent(x, 200, MOUSE_UP);
        }
    });
    std::thread second([&] {
        for (int s = 0; s < kStrokes; ++s) {
            mouse->ForwardMouseEvent(900, 600, MOUSE_DOWN);
            mouse->ForwardMouseEvent(960, 660, MOUSE_DOWN);
            mouse->ForwardMouseEvent(960, 660, MOUSE_UP);
        }
    });
    for (int i = 0; i < kRightClicks; ++i) {
        mouse->MouseEvent(0, 0, MOUSE_RIGHT_CLICK);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    worker.join();
    second.join();

    std::vector<XRecordedEvent> events = DrainEvents(*mouse);
    EXPECT_EQ(kStrokes * (1 + kDragsPerStroke), Count(events, XRecordedEvent::MOTION, 0));
    EXPECT_EQ(kStrokes, Count(events, XRecordedEvent::PRESS, 1));
    EXPECT_EQ(kStrokes + kRightClicks, Count(events, XRecordedEvent::RELEASE, 1));
    EXPECT_EQ(kRightClicks, Count(events, XRecordedEvent::PRESS, 3));
    EXPECT_EQ(kRightClicks, Count(events, XRecordedEvent::RELEASE, 3));
    // Each right click is release 1, press 3, release 3 with nothing between
    // (it may fall between two reports of a stroke); without them what is
    // left is the strokes, each a motion and a press, three motions and a
    // release.
    std::string strokesSeen, stroke = "M P1 M M M R1";
    int clicks = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        std::string one = XEventRecorder::Format({events[i]});
        if (one == "R1" && i + 2 < events.size() &&
            XEventRecorder::Format({events[i + 1], events[i + 2]}) == "P3 R3") {
            ++clicks;
            i += 2;
            continue;
        }
        strokesSeen += (strokesSeen.empty() ? "" : " ") + (one[0] == 'M' ? "M" : one);
    }
    std::string expected;
    for (int s = 0; s < kStrokes; ++s)
        expected += (s ? " " : "") + stroke;
    EXPECT_EQ(expected, strokesSeen);
    EXPECT_EQ(kRightClicks, clicks);
}
} // namespace
} // namespace pointertest
