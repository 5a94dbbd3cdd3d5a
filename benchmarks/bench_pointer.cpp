// One drag step of the injector into the X server (motion request plus
// flush), beside the raw XTestFakeMotionEvent + XFlush pair it wraps. Run
// against an X server (for example under tests/support/with-xvfb.sh).
#include "CMouseCtrlBase.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// One injector for every run of the benchmark, made in main.
CMouseCtrlBase* g_pMouse = nullptr;

// Alternates between two reports so every step moves the pointer.
void BM_RawMotionFlush(benchmark::State& state)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        state.SkipWithError("no X display");
        return;
    }
    int screen = DefaultScreen(display);
    int i = 0;
    for (auto _ : state) {
        int x = 300 + (i++ & 1) * 200;
        XTestFakeMotionEvent(display, screen, x, 400, 0);
        benchmark::DoNotOptimize(XFlush(display));
    }
    XSync(display, False);
    XCloseDisplay(display);
}
BENCHMARK(BM_RawMotionFlush);

void BM_MouseEventDragStep(benchmark::State& state)
{
    CMouseCtrlBase* mouse = g_pMouse;
    mouse->MouseEvent(300, 400, MOUSE_DOWN);
    int i = 0;
    for (auto _ : state)
        mouse->MouseEvent(300 + (i++ & 1) * 200, 400, MOUSE_DOWN);
    mouse->MouseEvent(300, 400, MOUSE_UP);
}
BENCHMARK(BM_MouseEventDragStep);

} // namespace

int main(int argc, char** argv)
{
    // An X server resets when its last client leaves and refuses connections
    // meanwhile; this connection stays open for the whole run.
    Display* keeper = XOpenDisplay(nullptr);
    if (!keeper) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // No settings file in the benchmark's directory: the defaults apply
    // (LIMIT_COUNT 120, LIMIT_MOVE 3, RC1 0.4, RC2 0.6); the reports move far
    // enough never to count as still.
    std::unique_ptr<CMouseCtrlBase> mouse(CreateMouseCtrl("PlexaWorkZorvik"));
    mouse->LoadConstants();
    g_pMouse = mouse.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    mouse.reset();
    XCloseDisplay(keeper);
    return 0;
}
