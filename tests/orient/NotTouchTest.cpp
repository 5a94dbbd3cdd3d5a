// NotTouch_Run on a real X server: the notice shows until the driver runs
// the program again at the end of the measurement, until its time is up,
// or until it is clicked.
#include "DriverProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>

using testkit::DriverProcess;
using testkit::WaitUntil;
using testsupport::BinaryDir;
using testsupport::ReadFile;
using testsupport::TempHome;

namespace {

std::string NotTouchProgram()
{
    return BinaryDir() + "/Source/NotTouch_Run/NotTouch_Run";
}

// True when a window of that title is mapped on the screen.
bool HasWindowTitled(Display* dpy, Window w, const std::string& title)
{
    char* name = nullptr;
    XWindowAttributes attr;
    if (XGetWindowAttributes(dpy, w, &attr) && attr.map_state == IsViewable && XFetchName(dpy, w, &name) &&
        name) {
        const bool match = title == name;
        XFree(name);
        if (match)
            return true;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i)
        found = HasWindowTitled(dpy, children[i], title);
    if (children)
        XFree(children);
    return found;
}

bool NoticeShows()
{
    Display* dpy = XOpenDisplay(nullptr);
    if (!dpy)
        return false;
    const bool shows = HasWindowTitled(dpy, DefaultRootWindow(dpy), "Slatewick");
    XCloseDisplay(dpy);
    return shows;
}

void ClickAt(int x, int y)
{
    Display* dpy = XOpenDisplay(nullptr);
    ASSERT_NE(nullptr, dpy);
    XTestFakeMotionEvent(dpy, -1, x, y, 0);
    XTestFakeButtonEvent(dpy, 1, True, 0);
    XTestFakeButtonEvent(dpy, 1, False, 0);
    XSync(dpy, False);
    XCloseDisplay(dpy);
}

class NotTouch : public ::testing::Test {
protected:
    // Starts the program (through a script when it gets options).
    void Start(DriverProcess& p, const std::string& tag, const std::string& options = "")
    {
        std::string program = NotTouchProgram();
        if (!options.empty()) {
            program = m_home.Path() + "/" + tag + ".sh";
            FILE* f = std::fopen(program.c_str(), "w");
            ASSERT_NE(nullptr, f);
            std::fprintf(f, "#!/bin/sh\nexec '%s' %s\n", NotTouchProgram().c_str(), options.c_str());
            std::fclose(f);
            ASSERT_EQ(0, chmod(program.c_str(), 0755));
        }
        ASSERT_TRUE(p.Start(m_home.Path(), m_home.Path() + "/" + tag + ".out", "", program));
    }

    TempHome m_home;
};

} // namespace

TEST_F(NotTouch, TheSecondRunClosesTheNoticeOfTheFirst)
{
    DriverProcess first;
    Start(first, "first");
    ASSERT_TRUE(first.WaitForOutput("NotTouch_Run: showing", 10000)) << first.Output();
    ASSERT_TRUE(WaitUntil(5000, NoticeShows));
    // Still there a moment later: it waits for the end of the measurement.
    EXPECT_FALSE(first.WaitExit(1500));

    DriverProcess second;
    Start(second, "second");
    ASSERT_TRUE(second.WaitExit(10000));
    EXPECT_EQ(0, second.ExitCode());
    EXPECT_NE(std::string::npos, second.Output().find("the measurement is over"));
    EXPECT_EQ(std::string::npos, second.Output().find("showing"));

    ASSERT_TRUE(first.WaitExit(5000));
    EXPECT_EQ(0, first.ExitCode());
    EXPECT_TRUE(WaitUntil(3000, [] { return !NoticeShows(); }));

    // With none showing, the next run shows its notice again.
    DriverProcess third;
    Start(third, "third");
    EXPECT_TRUE(third.WaitForOutput("NotTouch_Run: showing", 10000)) << third.Output();
    third.Stop();
}

TEST_F(NotTouch, ItClosesByItselfOrOnAClick)
{
    DriverProcess timed;
    Start(timed, "timed", "--seconds 1");
    ASSERT_TRUE(timed.WaitForOutput("NotTouch_Run: showing", 10000)) << timed.Output();
    ASSERT_TRUE(timed.WaitExit(6000));
    EXPECT_EQ(0, timed.ExitCode());

    DriverProcess clicked;
    Start(clicked, "clicked");
    ASSERT_TRUE(clicked.WaitForOutput("NotTouch_Run: showing", 10000)) << clicked.Output();
    ASSERT_TRUE(WaitUntil(5000, NoticeShows));
    // The notice sits in the middle of the 1920 x 1080 screen.
    ClickAt(960, 540);
    ASSERT_TRUE(clicked.WaitExit(5000));
    EXPECT_EQ(0, clicked.ExitCode());
}
