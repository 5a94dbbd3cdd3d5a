// The driver never draws with OpenGL, so the toolkit must not map an OpenGL
// stack into it (for software rendering that is libGL, a DRI driver and
// LLVM: tens of megabytes). The toolkit probes OpenGL while it opens the
// display whenever the X server offers GLX; the driver turns that off for
// itself unless the user set GDK_GL.
//
// The toolkit keeps what its probe found on the X server (the root window's
// GDK_VISUALS property), and every later toolkit program on that server
// reads it instead of loading OpenGL. The test program itself is such a
// program and probes first, so each start below removes the property: the
// driver then probes as it does as the first program of a session.
//
// Both halves run the real program against the same X server: without a
// GDK_GL of the user's, no OpenGL library may be mapped; with the user's own
// (empty) GDK_GL the driver leaves the toolkit alone and the stack is
// mapped, which proves this X server and environment let the toolkit load it
// at all, so the first half could fail.
#include "DriverProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <vector>

// Last: Xlib's macros (None, Bool) clash with the test framework's names.
#include <X11/Xlib.h>

namespace {

const int kStartMs = 20000;
const char* const kStarted = "**ZQLog**DriverIPCPortNum";

// Mapped files of the process that belong to an OpenGL stack.
std::vector<std::string> OpenGLMappings(pid_t pid)
{
    static const char* const kNames[] = {"libGL", "libEGL", "libLLVM", "dri"};
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> found;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t path = line.find('/');
        if (path == std::string::npos)
            continue;
        const std::string file = line.substr(line.rfind('/') + 1);
        for (const char* name : kNames)
            if (file.find(name) != std::string::npos)
                found.insert(line.substr(path));
    }
    return std::vector<std::string>(found.begin(), found.end());
}

bool ServerOffersGlx()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    int op = 0, ev = 0, err = 0;
    const bool glx = XQueryExtension(d, "GLX", &op, &ev, &err);
    XCloseDisplay(d);
    return glx;
}

// Removes what an earlier toolkit program's OpenGL probe left on the X
// server, so the next one probes again.
bool ForgetEarlierProbe()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return false;
    const Atom visuals = XInternAtom(d, "GDK_VISUALS", True);
    if (visuals != 0)
        XDeleteProperty(d, DefaultRootWindow(d), visuals);
    XSync(d, False);
    XCloseDisplay(d);
    return true;
}

// GDK_GL as a case gives it to the driver (null: not set), restored after.
class GdkGlForChild {
public:
    explicit GdkGlForChild(const char* value)
    {
        if (const char* old = std::getenv("GDK_GL"))
            m_old = old, m_hadOld = true;
        if (value)
            setenv("GDK_GL", value, 1);
        else
            unsetenv("GDK_GL");
    }
    ~GdkGlForChild()
    {
        if (m_hadOld)
            setenv("GDK_GL", m_old.c_str(), 1);
        else
            unsetenv("GDK_GL");
    }

private:
    std::string m_old;
    bool m_hadOld = false;
};

std::string Lines(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& line : v)
        s += "  " + line + "\n";
    return s;
}

} // namespace

TEST(OpenGLStack, MappedOnlyWhenTheUserSetsGdkGl)
{
    ASSERT_TRUE(ServerOffersGlx())
        << "the X server offers no GLX: the toolkit would map no OpenGL stack either way";
    struct Case {
        const char* name;
        const char* userGdkGl;  // the user's GDK_GL; null: none
        bool expectMapped;
    };
    const Case cases[] = {
        {"no GDK_GL of the user's: the driver keeps OpenGL out", nullptr, false},
        {"the user's own empty GDK_GL: the toolkit probes OpenGL", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempHome home;
        GdkGlForChild env(c.userGdkGl);
        ASSERT_TRUE(ForgetEarlierProbe());
        testkit::DriverProcess driver;
        ASSERT_TRUE(driver.Start(home.Path(), home.Path() + "/driver.log"));
        ASSERT_TRUE(driver.WaitForOutput(kStarted, kStartMs)) << driver.Output();
        const std::vector<std::string> mapped = OpenGLMappings(driver.Pid());
        if (c.expectMapped)
            EXPECT_FALSE(mapped.empty()) << "no OpenGL library mapped: this check could not fail";
        else
            EXPECT_TRUE(mapped.empty()) << "OpenGL mapped into the driver:\n" << Lines(mapped);
        EXPECT_TRUE(driver.Running());
        EXPECT_EQ(0, driver.Stop());
    }
}
