// slatewick-pointer-watch: prints the X pointer's synthetic presses and
// releases as they come, and where it moved, at most one motion line per
// tenth of a second. Runs until killed or the display goes.
//
//   slatewick-pointer-watch
#include "XEventRecorder.h"

#include <cstdio>

namespace {

void Print(const std::vector<XRecordedEvent>& events)
{
    const XRecordedEvent* lastMotion = nullptr;
    for (const XRecordedEvent& e : events) {
        if (e.type == XRecordedEvent::MOTION) {
            lastMotion = &e;
            continue;
        }
        if (lastMotion)
            std::printf("pointer: at %d,%d\n", lastMotion->x, lastMotion->y);
        lastMotion = nullptr;
        std::printf("pointer: button %d %s\n", e.button,
                    e.type == XRecordedEvent::PRESS ? "pressed" : "released");
    }
    if (lastMotion)
        std::printf("pointer: at %d,%d\n", lastMotion->x, lastMotion->y);
    std::fflush(stdout);
}

} // namespace

int main()
{
    XEventRecorder recorder;
    if (!recorder.Start()) {
        std::fprintf(stderr, "slatewick-pointer-watch: no X display with XInput2\n");
        return 1;
    }
    for (;;)
        Print(recorder.CollectFor(100));
}
