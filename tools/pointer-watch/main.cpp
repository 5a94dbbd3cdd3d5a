// slatewick-pointer-watch: prints the X pointer's synthetic presses and
// releases as they come, and where it moved, at most one motion line per
// tenth of a second. Runs until killed or the display goes.
//
//   slatewick-pointer-watch [--trace FILE]
//
// --trace FILE also writes every event, unthrottled, one a line: first
// "screen W H", then "motion X Y", "press B" and "release B" (B the button);
// slatewick-path-picture draws it.
#include "XEventRecorder.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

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

void Trace(FILE* fp, const std::vector<XRecordedEvent>& events)
{
    for (const XRecordedEvent& e : events) {
        if (e.type == XRecordedEvent::MOTION)
            std::fprintf(fp, "motion %d %d\n", e.x, e.y);
        else
            std::fprintf(fp, "%s %d\n", e.type == XRecordedEvent::PRESS ? "press" : "release", e.button);
    }
    std::fflush(fp);
}

} // namespace

int main(int argc, char** argv)
{
    FILE* trace = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "--trace") == 0) {
        trace = std::fopen(argv[2], "w");
        if (!trace) {
            std::perror(argv[2]);
            return 1;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: slatewick-pointer-watch [--trace FILE]\n");
        return 2;
    }
    XEventRecorder recorder;
    if (!recorder.Start()) {
        std::fprintf(stderr, "slatewick-pointer-watch: no X display with XInput2\n");
        return 1;
    }
    if (trace) {
        if (Display* d = XOpenDisplay(nullptr)) {
            std::fprintf(trace, "screen %d %d\n", DisplayWidth(d, DefaultScreen(d)),
                         DisplayHeight(d, DefaultScreen(d)));
            XCloseDisplay(d);
        }
        std::fflush(trace);
    }
    for (;;) {
        std::vector<XRecordedEvent> events = recorder.CollectFor(100);
        if (trace)
            Trace(trace, events);
        Print(events);
    }
}
